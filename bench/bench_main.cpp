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

// The median, the fastest and the slowest repetition of a finished benchmark, in CPU
// seconds per iteration; all negative when it did not run. A run that reported only its
// aggregates has its median and no spread (min and max are the median).
struct spread {
    double median, min, max;
};

spread spread_of(const std::string &name)
{
    const double median = seconds_per_iteration(name);
    auto found = results.find(name);
    if (found == results.end() || found->second.empty())
        return {median, median, median};
    const auto [low, high] = std::minmax_element(found->second.begin(), found->second.end());
    return {median, *low, *high};
}

// Divides two spreads: the ratio of the medians, and the widest the ratio can be from any
// pair of repetitions (the fastest over the slowest, and the other way round).
spread ratio_of(spread numerator, spread denominator)
{
    if (!(numerator.min > 0 && denominator.min > 0))
        return {-1.0, -1.0, -1.0};
    return {numerator.median / denominator.median, numerator.min / denominator.max,
            numerator.max / denominator.min};
}

void print_ratio(const char *what, spread r)
{
    if (r.median > 0)
        std::printf("  %-46s %8.2f   (%.2f .. %.2f)\n", what, r.median, r.min, r.max);
    else
        std::printf("  %-46s %8s\n", what, "n/a");
}

// A spread per drawn pixel.
spread per_pixel(spread s, long pixels)
{
    if (!(s.min > 0 && pixels > 0))
        return {-1.0, -1.0, -1.0};
    const double n = double(pixels);
    return {s.median / n, s.min / n, s.max / n};
}

void print_ratios()
{
    const char *const timed[] = {"floor/memcpy_frame",  "floor/background_blit",
                                 "floor/restore_whole", "floor/restore_whole_16_below",
                                 "play/worst_frame",    "play/worst_frame_digest",
                                 "play/worst_frame_recording",
                                 "play/worst_frame_quiet_recording",
                                 "play/world_check",    "play/frame_check",
                                 "title/settled_frame",
                                 "line/draw_line",     "line/gfx_lineRGBA",
                                 "line/gfx_lineRGBA_shadow"};
    std::printf("\nCPU time per iteration over the repetitions (us): median (min .. max)\n");
    for (const char *name : timed) {
        const spread s = spread_of(name);
        if (s.median > 0)
            std::printf("  %-46s %8.2f   (%.2f .. %.2f)\n", name, s.median * 1e6, s.min * 1e6,
                        s.max * 1e6);
    }

    const spread memcpy_frame = spread_of("floor/memcpy_frame");
    const spread ours = spread_of("line/draw_line");
    const spread gfx = spread_of("line/gfx_lineRGBA");
    const spread gfx_shadow = spread_of("line/gfx_lineRGBA_shadow");
    const spread ours_px = per_pixel(ours, our_line_pixels());
    const spread gfx_px = per_pixel(gfx, gfx_line_pixels());
    const spread gfx_shadow_px = per_pixel(gfx_shadow, gfx_line_pixels());

    std::printf("\nRatios (CPU time, median of the repetitions; in brackets the least and the "
                "most\nany two repetitions give):\n");
    print_ratio("worst play frame / frame memcpy", ratio_of(spread_of("play/worst_frame"), memcpy_frame));
    print_ratio("worst play frame, picture digest kept / not",
                ratio_of(spread_of("play/worst_frame_digest"), spread_of("play/worst_frame")));
    print_ratio("worst play frame, recorded / not recorded",
                ratio_of(spread_of("play/worst_frame_recording"), spread_of("play/worst_frame")));
    print_ratio("worst play frame, recorded for the score table / not recorded",
                ratio_of(spread_of("play/worst_frame_quiet_recording"), spread_of("play/worst_frame")));
    print_ratio("settled title frame / frame memcpy",
                ratio_of(spread_of("title/settled_frame"), memcpy_frame));
    print_ratio("draw_line / lineRGBA, per pixel", ratio_of(ours_px, gfx_px));
    print_ratio("draw_line / lineRGBA + shadow, per pixel", ratio_of(ours_px, gfx_shadow_px));
    print_ratio("draw_line / lineRGBA, per line list", ratio_of(ours, gfx));
    print_ratio("draw_line / lineRGBA + shadow, per line list", ratio_of(ours, gfx_shadow));
    std::printf("\nLine list: draw_line colours %ld pixels, lineRGBA %ld pixels per pass\n",
                our_line_pixels(), gfx_line_pixels());
    if (ours_px.median > 0 && gfx_px.median > 0 && gfx_shadow_px.median > 0)
        std::printf("Per pixel: draw_line %.2f ns, lineRGBA %.2f ns, lineRGBA + shadow %.2f ns\n",
                    ours_px.median * 1e9, gfx_px.median * 1e9, gfx_shadow_px.median * 1e9);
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
    bench::register_verify_benchmarks();
    bench::register_scores_benchmarks();

    bench::collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_ratios();

    benchmark::Shutdown();
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
