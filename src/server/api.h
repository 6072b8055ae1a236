// server/api: the score server's HTTP side: the JSON API (a run sent, the boards, the
// day's seed, a run's replay), the game's page and the board page, every answer with the
// pages' Content-Security-Policy. Everything from the network is bounded before it is
// read (size, time, runs a minute from one address). Owns the HTTP server and the rate
// limits; server/main starts and stops it.
#pragma once

#include <cstddef>
#include <string>

namespace server {

struct api_settings {
    std::string host = "127.0.0.1";
    int port = 8000;
    std::string page_dir;        // the game's page (build-web/page), served at /
    std::string board_dir;       // the board page, served at /board/
    int runs_per_minute = 6;     // from one address, then 429
    int body_seconds = 60;       // to send a run's whole body, then 408
    int http_threads = 64;       // connections served at once
    bool trust_forwarded = false;  // the client's address from X-Forwarded-For (a proxy's)
};

// Binds the address (port 0: any free port); false with the reason when it cannot.
bool open_api(const api_settings &settings, std::string &error);
// The port it listens on.
int api_port();
// Serves until stop_api (from another thread); false when serving failed.
bool serve_api();
void stop_api();

// The day of a moment, as the boards name days: UTC, YYYY-MM-DD.
std::string utc_day(long long unix_seconds);

}  // namespace server
