#pragma once
// The ladder's web pages and their JSON, read-only: the top players, a
// player's rating history and recent matches, a match with its recording and
// clip, the live matches. Served by libmicrohttpd on a thread of its own with
// its own database connection; only GET and HEAD are answered.
#include "LadderStore.h"
#include "ladder/LadderProtocol.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The live matches as the service last published them (once a second).
class LiveBoard {
  public:
    void setLive(std::vector<LadderLiveEntry> live) {
        std::lock_guard<std::mutex> lock(m_);
        live_ = std::move(live);
    }
    std::vector<LadderLiveEntry> live() const {
        std::lock_guard<std::mutex> lock(m_);
        return live_;
    }

  private:
    mutable std::mutex m_;
    std::vector<LadderLiveEntry> live_;
};

struct MHD_Daemon;

class LadderWeb {
  public:
    LadderWeb(std::unique_ptr<LadderStore> store, const LiveBoard& board, std::string recordings);
    ~LadderWeb();
    bool start(const std::string& host, int port, std::string* why);

    struct Reply {
        int status = 200;
        std::string type = "text/html; charset=utf-8";
        std::string body;
        std::string file; // a file to send instead of body
    };
    // The answer to a GET of path (also used by the tests without a socket).
    Reply get(const std::string& path);

  private:
    std::unique_ptr<LadderStore> store_;
    const LiveBoard& board_;
    std::string recordings_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex m_; // one request at a time on the store
};
