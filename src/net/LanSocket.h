#pragma once
// The machine's side of the games on this network: UDP sockets for the
// beacon port (LanChannel, LanPresence.h).
#include "net/LanPresence.h"

#include <vector>

class LanSocket : public LanChannel {
  public:
    LanSocket() = default;
    LanSocket(const LanSocket&) = delete;
    LanSocket& operator=(const LanSocket&) = delete;
    ~LanSocket() override;

    bool listen(std::string& error) override;
    void stopListening() override;
    bool receive(std::uint8_t* out, std::size_t room, std::size_t& size,
                 std::uint32_t& from) override;
    bool broadcast(const std::uint8_t* data, std::size_t size) override;

  private:
    int heard_ = -1;                 // bound to the beacon port
    int sender_ = -1;                // the announcements' own, allowed to broadcast
    std::vector<std::uint32_t> own_; // this computer's addresses, as listening began
};
