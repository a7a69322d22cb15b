/*
 * Serves the ladder as read-only web pages, with the same data as JSON under /api. The HTTP
 * library's thread calls answer for each request; answer hands the path to get, which reads the
 * store or the live board and fills a Reply with either a body or the path of a file. answer then
 * turns that Reply into a response with its headers. Building the text and sending it are thus
 * apart, and get knows nothing of the connection. A mutex lets one request at a time use the
 * store.
 */
#include "LadderWeb.h"

#include "core/GamePaths.h"
#include "ladder/Glicko2.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <microhttpd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Escapes both kinds of quote as well, so the result fits inside an attribute and not only between
// tags. Bytes of UTF-8 letters pass through unchanged.
std::string html(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string json(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because as a signed char a byte of an accented letter would be negative and pass
    // the test for control characters below.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A name in a link: letters, digits and -_. as they are, the rest %-escaped.
std::string urlPart(const std::string& s) {
    std::string out;
    // Unsigned for isalnum, which must not be given a negative value. A space is written as %20,
    // and each byte of a UTF-8 letter gets its own escape.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

// The reverse of urlPart, which writes a real plus sign as %2B, so reading + as a space loses
// nothing from its links. A % without two hex digits after it is kept as it stands.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits are checked here, so stoi below has a valid number and can't throw.
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// Rounds to one decimal: 1499.96 becomes 1500.0. The result is used in the pages and, unquoted, as
// a JSON number.
std::string fixed1(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// A time of 0 is the store's default for something that hasn't happened, and is shown as nothing
// instead of a day in 1970.
std::string date(std::int64_t t) {
    if (t <= 0)
        return "";
    char b[32];
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // Fills a tm of our own, where gmtime would use one shared by all threads.
    gmtime_r(&tt, &tm);
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M UTC", &tm);
    return b;
}

// A rating as shown: provisional ones carry a question mark.
std::string shownRating(const PlayerRow& p) {
    // A rating of 1512.34 that still counts as provisional is shown as 1512.3?.
    return fixed1(p.rating.rating) + (ratingProvisional(p.matches) ? "?" : "");
}

// The class n sets numbers to the right. As the style stands inside the page, the
// Content-Security-Policy sent by answer has to allow inline styles.
const char* STYLE =
    "<style>body{font-family:sans-serif;max-width:46em;margin:0 auto;padding:0.5em;"
    "line-height:1.4}table{border-collapse:collapse;width:100%}td,th{padding:0.3em 0.5em;"
    "text-align:left;border-bottom:1px solid #ccc}td.n,th.n{text-align:right}"
    "a{color:#1a5a1a}h1{font-size:1.4em}</style>";

// Escapes the title but puts the body in as it is, so callers must have passed names and other
// data in it through html.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>" +
           html(title) + "</title>" + STYLE +
           "</head><body><p><a href=\"/\">Ferrovox ladder</a> · <a "
           "href=\"/live\">live</a></p>" +
           body + "</body></html>\n";
}

// Tells the result from one player's side, or by the winner's name when forName is empty. With
// winner 0 and green "ada", forName "ada" gives "won", the opponent's name gives "lost" and an
// empty one gives "ada won".
std::string resultText(const MatchRow& m, const std::string& forName) {
    // The state comes first, since winner says something only for a rated match: an undecided one
    // holds -1, which would read as a draw.
    if (m.state != "rated")
        return m.state == "held" ? "held" : m.state == "paired" ? "playing" : "not rated";
    if (m.winner < 0)
        return "draw";
    const std::string& winner = m.winner == 0 ? m.green : m.red;
    if (forName.empty())
        return winner + " won";
    return winner == forName ? "won" : "lost";
}

// The recording appears as the link to fetch it from, not as its stored name, and as null when
// none is kept.
std::string matchJson(const MatchRow& m) {
    return "{\"id\":" + json(m.id) + ",\"green\":" + json(m.green) + ",\"red\":" + json(m.red) +
           ",\"arena\":" + json(m.arena) + ",\"created\":" + std::to_string(m.created) +
           ",\"decided\":" + std::to_string(m.decided) + ",\"state\":" + json(m.state) +
           ",\"winner\":" + std::to_string(m.winner) + ",\"reason\":" + json(m.reason) +
           ",\"green_before\":" + fixed1(m.greenBefore) +
           ",\"green_after\":" + fixed1(m.greenAfter) + ",\"red_before\":" + fixed1(m.redBefore) +
           ",\"red_after\":" + fixed1(m.redAfter) + ",\"updates\":" + std::to_string(m.updates) +
           ",\"recording\":" + (m.recording.empty() ? "null" : json("/match/" + m.id + ".fvr")) +
           "}";
}

// Volatility keeps six decimals through to_string, because fixed1 would turn 0.06 into 0.1.
std::string playerJson(const PlayerRow& p) {
    return "{\"name\":" + json(p.name) + ",\"rating\":" + fixed1(p.rating.rating) +
           ",\"deviation\":" + fixed1(p.rating.deviation) +
           ",\"volatility\":" + std::to_string(p.rating.volatility) +
           ",\"matches\":" + std::to_string(p.matches) + ",\"wins\":" + std::to_string(p.wins) +
           ",\"losses\":" + std::to_string(p.losses) + ",\"draws\":" + std::to_string(p.draws) +
           ",\"provisional\":" + (ratingProvisional(p.matches) ? "true" : "false") + "}";
}

// libmicrohttpd calls this on its own thread; self is the LadderWeb that start passed along.
MHD_Result answer(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void**) {
    LadderWeb& web = *static_cast<LadderWeb*>(self);
    LadderWeb::Reply reply;
    // HEAD is handled like GET, and the library leaves out the body when it sends the answer.
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
        reply.status = 405;
        reply.type = "text/plain";
        reply.body = "the ladder's pages are read-only\n";
    } else {
        reply = web.get(url);
    }
    MHD_Response* response = nullptr;
    if (!reply.file.empty()) {
        const int fd = open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // Only a regular file is sent: a folder can be opened for reading too, but has no content
        // to give.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // From here the response owns fd and closes it, which is why only the other branch
            // closes it by hand.
            response = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
        } else {
            if (fd >= 0)
                close(fd);
            // A match may name a recording or picture that isn't on the disk, so the status and
            // type set by get are replaced here.
            reply.status = 404;
            reply.type = "text/plain";
            reply.body = "not kept\n";
        }
    }
    // The body is copied because reply ends with this function, while the library may still be
    // sending the response.
    if (!response)
        response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, "Content-Type", reply.type.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // Pages may load things from this server alone and run no inline scripts; inline styles are
    // let through for page's style and the picture's width.
    MHD_add_response_header(response, "Content-Security-Policy",
                            "default-src 'self'; style-src 'unsafe-inline'");
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (reply.status == 405)
        MHD_add_response_header(response, "Allow", "GET, HEAD");
    const MHD_Result r =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // Gives up our own reference; the queued response holds another until it has been sent.
    MHD_destroy_response(response);
    return r;
}

} // namespace

// Nothing is served yet: the port is opened by start.
LadderWeb::LadderWeb(std::unique_ptr<LadderStore> store, const LiveBoard& board,
                     std::string recordings)
    : store_(std::move(store)), board_(board), recordings_(std::move(recordings)) {}

// Stopping waits for the library's thread. This runs before the members are destroyed, so no
// request can still be using the store. daemon_ is null when start wasn't called or failed.
LadderWeb::~LadderWeb() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

// Needs a non-null why, as it is written without a test on failure.
bool LadderWeb::start(const std::string& host, int port, std::string* why) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        *why = "the web pages listen at an IPv4 address: " + host;
        return false;
    }
    // The address in a decides where the daemon listens, port included. At most 256 connections
    // are open at once, 16 from one address, and one that stays idle for 15 seconds is closed. The
    // daemon keeps the this pointer, so the object must stay in place until it stops.
    daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
                               static_cast<std::uint16_t>(port), nullptr, nullptr, &answer, this,
                               MHD_OPTION_SOCK_ADDR, &a, MHD_OPTION_CONNECTION_LIMIT, 256u,
                               MHD_OPTION_PER_IP_CONNECTION_LIMIT, 16u,
                               MHD_OPTION_CONNECTION_TIMEOUT, 15u, MHD_OPTION_END);
    if (!daemon_) {
        *why = "cannot serve the web pages at " + host + ":" + std::to_string(port);
        return false;
    }
    return true;
}

// Picks the page by the path's start and builds it whole, under the lock from beginning to end. An
// /api path goes through the same branches as its page, so both show the same rows.
LadderWeb::Reply LadderWeb::get(const std::string& rawPath) {
    std::lock_guard<std::mutex> lock(m_);
    Reply r;
    // Drops the query. Without a ? find gives npos, and substr then takes the whole path.
    std::string path = rawPath.substr(0, rawPath.find('?'));
    const bool api = path.rfind("/api/", 0) == 0;
    if (api) {
        // Cuts four characters and keeps the second slash: /api/top becomes /top, and /api/
        // becomes the front page's /.
        path = path.substr(4);
        r.type = "application/json";
    }
    // Fills r in the form the caller asked for. what often repeats text from the request, so it is
    // escaped for JSON or HTML here.
    auto notFound = [&](const std::string& what) {
        r.status = 404;
        r.body = api ? "{\"error\":" + json(what) + "}\n"
                     : page("Not found", "<h1>" + html(what) + "</h1>");
        return r;
    };
    if (path == "/" || path == "/top") {
        const std::vector<PlayerRow> top = store_->top(100);
        if (api) {
            r.body = "{\"players\":[";
            // The comma goes before each entry but the first, so an empty list stays valid JSON.
            for (std::size_t i = 0; i < top.size(); ++i)
                r.body += (i ? "," : "") + playerJson(top[i]);
            r.body += "]}\n";
            return r;
        }
        std::string body = "<h1>Ferrovox ladder</h1><table><tr><th class=n>#</th><th>player</th>"
                           "<th class=n>rating</th><th class=n>matches</th></tr>";
        // The rank is the place in the list, so players with equal ratings get different numbers.
        // The ± is two deviations, roughly a 95% range: a deviation of 50 is shown as ±100.0.
        for (std::size_t i = 0; i < top.size(); ++i)
            body += "<tr><td class=n>" + std::to_string(i + 1) + "</td><td><a href=\"/player/" +
                    urlPart(top[i].name) + "\">" + html(top[i].name) + "</a></td><td class=n>" +
                    shownRating(top[i]) + " ±" + fixed1(2 * top[i].rating.deviation) +
                    "</td><td class=n>" + std::to_string(top[i].matches) + "</td></tr>";
        body += "</table><p>A rating with ? is provisional (fewer than 10 rated matches).</p>";
        r.body = page("Ferrovox ladder", body);
        return r;
    }
    if (path == "/live") {
        // A list of our own, so the matches can't change while the page is being built.
        const std::vector<LadderLiveEntry> live = board_.live();
        if (api) {
            r.body = "{\"live\":[";
            for (std::size_t i = 0; i < live.size(); ++i)
                r.body += std::string(i ? "," : "") + "{\"code\":" + json(live[i].code) +
                          ",\"green\":" + json(live[i].green) + ",\"red\":" + json(live[i].red) +
                          ",\"arena\":" + json(live[i].arena) +
                          ",\"seconds\":" + std::to_string(live[i].seconds) + "}";
            r.body += "]}\n";
            return r;
        }
        std::string body = "<h1>Live matches</h1><table><tr><th>code</th><th>green</th><th>red</th>"
                           "<th>arena</th><th class=n>time</th></tr>";
        // The seconds get a leading zero below ten: 125 seconds are shown as 2:05.
        for (const LadderLiveEntry& e : live)
            body += "<tr><td>" + html(e.code) + "</td><td>" + html(e.green) + "</td><td>" +
                    html(e.red) + "</td><td>" + html(e.arena) + "</td><td class=n>" +
                    std::to_string(e.seconds / 60) + ":" + (e.seconds % 60 < 10 ? "0" : "") +
                    std::to_string(e.seconds % 60) + "</td></tr>";
        body += "</table><p>Watch one from the game's Online screen, or with <code>ferrovox-sim "
                "--spectate SERVER CODE</code>.</p>";
        r.body = page("Live matches", body);
        return r;
    }
    if (path.rfind("/player/", 0) == 0) {
        // Eight is the length of "/player/"; what follows is the name in the form urlPart gives
        // it.
        const std::string name = unescape(path.substr(8));
        PlayerRow p;
        if (!store_->player(name, p))
            return notFound("no player is called " + name);
        // The newest 50 ratings and 20 matches, for the page and the API alike.
        const std::vector<HistoryRow> history = store_->history(name, 50);
        const std::vector<MatchRow> matches = store_->matchesOf(name, 20);
        if (api) {
            r.body = "{\"player\":" + playerJson(p) + ",\"history\":[";
            for (std::size_t i = 0; i < history.size(); ++i)
                r.body += std::string(i ? "," : "") + "{\"match\":" + json(history[i].matchId) +
                          ",\"at\":" + std::to_string(history[i].at) +
                          ",\"rating\":" + fixed1(history[i].rating) +
                          ",\"deviation\":" + fixed1(history[i].deviation) + "}";
            r.body += "],\"matches\":[";
            for (std::size_t i = 0; i < matches.size(); ++i)
                r.body += (i ? "," : "") + matchJson(matches[i]);
            r.body += "]}\n";
            return r;
        }
        // Volatility is cut to seven characters, so 0.060000 is shown as 0.06000.
        std::string body = "<h1>" + html(p.name) + "</h1><p>Rating <b>" + shownRating(p) +
                           "</b> (deviation " + fixed1(p.rating.deviation) + ", volatility " +
                           std::to_string(p.rating.volatility).substr(0, 7) + "), " +
                           std::to_string(p.matches) + " rated matches: " + std::to_string(p.wins) +
                           " won, " + std::to_string(p.losses) + " lost, " +
                           std::to_string(p.draws) +
                           " drawn.</p><h2>Recent matches</h2><table><tr><th>against</th>"
                           "<th>result</th><th>arena</th><th></th></tr>";
        for (const MatchRow& m : matches) {
            // The row names the opponent, whichever colour this player had. The list also holds
            // undecided matches, for which resultText says "playing".
            const std::string& other = m.green == p.name ? m.red : m.green;
            body += "<tr><td><a href=\"/player/" + urlPart(other) + "\">" + html(other) +
                    "</a></td><td>" + html(resultText(m, p.name)) + "</td><td>" + html(m.arena) +
                    "</td><td><a href=\"/match/" + urlPart(m.id) + "\">match</a></td></tr>";
        }
        body += "</table><h2>Rating history</h2><table><tr><th>after</th><th class=n>rating</th>"
                "<th class=n>deviation</th></tr>";
        // Each date links to the match that led to the rating beside it.
        for (const HistoryRow& h : history)
            body += "<tr><td><a href=\"/match/" + urlPart(h.matchId) + "\">" + date(h.at) +
                    "</a></td><td class=n>" + fixed1(h.rating) + "</td><td class=n>" +
                    fixed1(h.deviation) + "</td></tr>";
        body += "</table>";
        r.body = page(p.name + " on the Ferrovox ladder", body);
        return r;
    }
    if (path.rfind("/match/", 0) == 0) {
        std::string id = path.substr(7);
        std::string file;
        // Splits off a file ending: /match/ab12.gif gives the id ab12 and file .gif, while a plain
        // id leaves file empty and leads to the page. The length test keeps at least one character
        // for the id.
        for (const char* suffix : {".fvr", ".gif"})
            if (id.size() > 4 && id.compare(id.size() - 4, 4, suffix) == 0) {
                file = suffix;
                id.resize(id.size() - 4);
            }
        MatchRow m;
        if (!store_->match(id, m))
            return notFound("no match has the id " + id);
        // Comes before the api branch, so a file is sent as a file under /api too, with its own
        // type in place of the JSON one.
        if (!file.empty()) {
            if (m.recording.empty())
                return notFound("the recording of this match is no longer kept");
            // The file name comes from the stored match, not from the request. Whether the file
            // exists is found out by answer, which opens it.
            r.file = joinPath(recordings_, m.recording + file);
            r.type = file == ".fvr" ? "application/octet-stream" : "image/gif";
            return r;
        }
        if (api) {
            r.body = matchJson(m) + "\n";
            return r;
        }
        std::string body = "<h1>" + html(m.green) + " against " + html(m.red) + "</h1><p>" +
                           html(resultText(m, "")) + " on " + html(m.arena) + ", " +
                           date(m.created) + ".</p>";
        // Other states have no rating change to show, and their stored ratings may be just the
        // default zeros.
        if (m.state == "rated")
            body += "<table><tr><th>player</th><th class=n>before</th><th class=n>after</th></tr>"
                    "<tr><td>" +
                    html(m.green) + " (green)</td><td class=n>" + fixed1(m.greenBefore) +
                    "</td><td class=n>" + fixed1(m.greenAfter) + "</td></tr><tr><td>" +
                    html(m.red) + " (red)</td><td class=n>" + fixed1(m.redBefore) +
                    "</td><td class=n>" + fixed1(m.redAfter) + "</td></tr></table>";
        body += "<p>" + html(m.reason) + "</p>";
        if (!m.recording.empty()) {
            body += "<p><a href=\"/match/" + urlPart(m.id) +
                    ".fvr\">Download the recording</a> "
                    "(play it with the game's Replays screen or <code>ferrovox-sim "
                    "--replay</code>)</p>";
            // The picture is optional even when the recording is kept, so it is looked for first;
            // otherwise the page would show a broken image.
            struct stat st;
            if (stat(joinPath(recordings_, m.recording + ".gif").c_str(), &st) == 0)
                body += "<p><img src=\"/match/" + urlPart(m.id) +
                        ".gif\" alt=\"the end of the match\" style=\"max-width:100%\"></p>";
        }
        r.body = page(m.green + " against " + m.red, body);
        return r;
    }
    // Reached by any path that matched no branch, with or without /api.
    return notFound("no such page");
}
