#pragma once
// The network screen's decisions, without the library: choosing to host or
// to join, the address field, the hosting / connecting / waiting / failed
// states and what the screen says in each, starting a match and leaving. The
// network itself is behind LobbyNetwork (the shell's holds the transport and
// the NetLink; the tests script one), so every decision is tested without
// sockets or a screen. Beside today's direct address, hosting and joining
// over the internet go through a meeting service (the player's
// net.meetingService setting): the host gets a room code to read out, the
// guest types it, and the screen says which path through the routers opened.
// A host waiting at its direct address is announced on the local networks,
// and the join page lists the games heard there (LanPresence), the first one
// highlighted: ENTER joins it, UP and DOWN move between the games and the
// address field, typing goes to the field.
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"
#include "net/LanPresence.h"
#include "net/NetLink.h"

#include <string>
#include <vector>

// How the network screen opens: with the choice of hosting or joining, or
// straight into one of them (the game's --host and --join).
struct NetworkStart {
    enum Mode { Choose, Host, Join };
    Mode mode = Choose;
    int port = 0; // 0: the default port
    std::string address;
    // The meeting service for internet duels ("HOST" or "HOST:PORT"); empty
    // when the player has set none.
    std::string meetingService;
};

// What the screen needs of the network. Calls come from the screen's pass in
// the order the decisions make them.
class LobbyNetwork {
  public:
    virtual ~LobbyNetwork() = default;
    // Handles what arrived (a guest, the host's answer, a lost connection).
    virtual void pump() = 0;
    // Opens the port and waits for a guest as name; false with the reason.
    virtual bool host(int port, const std::string& name, std::string& error) = 0;
    // Connects to a host as name; false with the reason.
    virtual bool join(const std::string& address, int port, const std::string& name,
                      std::string& error) = 0;
    // Over the internet, through the meeting service `service`: opens a room
    // and waits for a guest as name, or joins the room of `code` (as typed)
    // as name; false with the reason when it cannot even begin. While the
    // meeting goes on the state is Listening (host) or Connecting (guest); a
    // meeting that fails is Failed with its message.
    virtual bool hostRoom(const std::string& service, const std::string& name,
                          std::string& error) = 0;
    virtual bool joinRoom(const std::string& service, const std::string& code,
                          const std::string& name, std::string& error) = 0;
    // The room's code as shown ("K7M-XQ4-PA2"); empty until the service gave one.
    virtual std::string roomCode() const = 0;
    // "direct", "relayed", "relayed over TCP" or "relayed over TLS" once a
    // path through the routers is open; empty
    // otherwise.
    virtual std::string path() const = 0;
    // Leaves the game (if any) and closes the port.
    virtual void stop() = 0;
    // The link's state (Idle when there is none), its last message, the
    // partner's name and the agreed arena's name.
    virtual NetLink::State state() const = 0;
    virtual std::string message() const = 0;
    virtual std::string partnerName() const = 0;
    virtual std::string arenaName() const = 0;
    // This computer's addresses, as found when hosting began.
    virtual std::vector<std::string> addresses() const = 0;
    // The host offers a match with this computer's tuning and arena; false
    // when it cannot be sent (message() says why).
    virtual bool startMatch() = 0;
};

// The colour a line of the screen is written in.
enum class LobbyInk { Black, White, Yellow, Red, Green };

struct LobbyLine {
    std::string text;
    LobbyInk ink = LobbyInk::Black;
    bool large = false; // written large enough to read out (the room code)
    bool operator==(const LobbyLine&) const = default;
};

// What the screen shows: its lines in the box, and the hint over the footer.
struct LobbyView {
    int stage = 0; // which part of the screen (changes redraw it)
    std::vector<LobbyLine> lines;
    std::string hint;
    bool operator==(const LobbyView&) const = default;
};

// The field the host's address is typed into is this wide.
constexpr int LOBBY_ADDRESS_WIDTH = 40;

class NetLobby {
  public:
    enum class Stage { Choose, Hosting, JoinEntry, Joined };

    // greenName, redName: this computer's players (the host plays green and
    // the guest red); empty ones are called "Green" and "Red". lan: where the
    // games on this network are announced and heard.
    NetLobby(const NetworkStart& start, LobbyNetwork& network, LanChannel& lan,
             std::string greenName, std::string redName);

    struct Pass {
        std::vector<std::string> messages; // message bands to show first, in order
        bool draw = false;                 // draw view() now
        bool playMatch = false;            // a match is agreed: play it, then returned()
        bool online = false;               // open the Online screen (the ladder), then returned()
        bool leave = false;                // the screen closes (then close())
    };
    // When the screen opens, with the keys as they are: hosting or joining
    // at once when the game was started so.
    Pass open(const ScreenKeys& keys, KeyBuffer& typed);
    // nowMs: the screen's clock in milliseconds (the announcements' pace).
    Pass pass(const ScreenKeys& keys, KeyBuffer& typed, std::uint64_t nowMs);
    // After the match: the keys count afresh, the screen is drawn again.
    void returned(KeyBuffer& typed);
    // The screen closes however it closes: the network stops.
    void close();

    Stage stage() const { return stage_; }
    int port() const { return port_; }
    // Hosting or joining over the internet (not at a direct address).
    bool internet() const { return internet_; }
    const LobbyView& view() const { return view_; }
    // The address (or room code) field (LOBBY_ADDRESS_WIDTH characters) and its cursor.
    const std::string& field() const { return field_; }
    int cursor() const { return cursor_; }
    // The games heard on this network (while the join page listens).
    const LanGames& lanGames() const { return lan_.games(); }

  private:
    bool host();
    void join();
    void joinAt(const std::string& address, int port);
    void joinRoom();
    // The join page at a direct address (it lists the games on this network).
    bool lanPage() const { return stage_ == Stage::JoinEntry && !internet_; }
    // The announcement while hosting at a direct address waits for a guest.
    bool announcing() const;
    // The highlighted game heard, or -1 for the address field.
    int highlighted() const;
    void highlight(int game);
    // UP, DOWN and ENTER on the join page's list; false when ENTER is the
    // field's (a game of another version is said, not joined).
    void moveHighlight(bool up, bool down);
    bool joinHighlighted(Pass& out);
    void useField(bool internet);
    // Acts on the chosen entry; false (with a message) when it cannot.
    bool choose(Pass& out, KeyBuffer& typed);
    void stop();
    LobbyView makeView() const;
    void finish(Pass& out);

    LobbyNetwork& network_;
    std::string green_;
    std::string red_;
    bool joinAtOnce_ = false;
    int port_;
    Stage stage_;
    int choice_ = 0;
    bool internet_ = false;
    bool guestCame_ = false; // a guest came to the room hosted over the internet
    std::string service_;
    std::string field_;
    int cursor_ = 0;
    std::string spareField_; // the other field (address or room code)
    int spareCursor_ = 0;
    bool fieldIsCode_ = false;
    std::string note_;
    KeyEdges keys_;
    bool fresh_ = false; // the next sample starts the edges afresh
    LobbyView view_;
    bool drawn_ = false;
    LanPresence lan_;
    std::uint64_t nowMs_ = 0; // the current pass's
    bool onField_ = false;    // the field, not a game heard, is highlighted
    bool gameChosen_ = false;
    std::uint32_t chosenAddress_ = 0;
    std::uint16_t chosenPort_ = 0;
};
