// The benchmark program: runs every benchmark on SDL's dummy video driver with HOME in a
// fresh temporary folder, then prints the ratios the figures are read by.
#include "bench_support.h"
#include "shardfield/setup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

namespace {

// CPU seconds per iteration of every finished run, by benchmark name.
std::map<std::string, std::vector<double>> results;
// The median aggregates, for runs that reported only their aggregates.
std::map<std::string, double> medians;

// The console output as usual, and each run's time kept for the ratios.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that saved output stays plain text.
    collecting_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration)
                results[run.benchmark_name()].push_back(seconds);
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = seconds;
        }
    }
};

void print_ratio(const char *what, double numerator, double denominator)
{
    if (numerator > 0 && denominator > 0)
        std::printf("  %-46s %8.2f\n", what, numerator / denominator);
    else
        std::printf("  %-46s %8s\n", what, "n/a");
}

void print_ratios()
{
    const double memcpy_frame = seconds_per_iteration("floor/memcpy_frame");
    const double play_frame = seconds_per_iteration("play/worst_frame");
    const double title_frame = seconds_per_iteration("title/settled_frame");
    const double ours = seconds_per_iteration("line/draw_line");
    const double gfx = seconds_per_iteration("line/gfx_lineRGBA");
    const double gfx_shadow = seconds_per_iteration("line/gfx_lineRGBA_shadow");

    auto per_pixel = [](double seconds, long pixels) {
        return seconds > 0 && pixels > 0 ? seconds / double(pixels) : -1.0;
    };
    const double ours_px = per_pixel(ours, our_line_pixels());
    const double gfx_px = per_pixel(gfx, gfx_line_pixels());
    const double gfx_shadow_px = per_pixel(gfx_shadow, gfx_line_pixels());

    std::printf("\nRatios (CPU time, median of the repetitions):\n");
    print_ratio("worst play frame / frame memcpy", play_frame, memcpy_frame);
    print_ratio("settled title frame / frame memcpy", title_frame, memcpy_frame);
    print_ratio("draw_line / lineRGBA, per pixel", ours_px, gfx_px);
    print_ratio("draw_line / lineRGBA + shadow, per pixel", ours_px, gfx_shadow_px);
    print_ratio("draw_line / lineRGBA, per line list", ours, gfx);
    print_ratio("draw_line / lineRGBA + shadow, per line list", ours, gfx_shadow);
    std::printf("\nLine list: draw_line colours %ld pixels, lineRGBA %ld pixels per pass\n",
                our_line_pixels(), gfx_line_pixels());
    if (ours_px > 0 && gfx_px > 0 && gfx_shadow_px > 0)
        std::printf("Per pixel: draw_line %.2f ns, lineRGBA %.2f ns, lineRGBA + shadow %.2f ns\n",
                    ours_px * 1e9, gfx_px * 1e9, gfx_shadow_px * 1e9);
}

}  // namespace

double seconds_per_iteration(const std::string &name)
{
    auto found = results.find(name);
    if (found == results.end() || found->second.empty()) {
        auto median = medians.find(name);
        return median == medians.end() ? -1.0 : median->second;
    }
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace bench

int main(int argc, char **argv)
{
    // Headless, and never near the real home directory or a real save.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char home_template[] = "/tmp/shardfield-bench-home-XXXXXX";
    const char *home = mkdtemp(home_template);
    if (!home) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home, 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!bench::open_display())
        return 1;

    bench::register_floor_benchmarks();
    bench::register_play_benchmarks();
    bench::register_title_benchmarks();
    bench::register_line_benchmarks();
    bench::register_state_benchmarks();

    bench::collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_ratios();

    benchmark::Shutdown();
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
