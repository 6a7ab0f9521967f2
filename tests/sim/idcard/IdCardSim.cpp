// The card-reader simulator: the reader library's entry points over a scripted card.
#include "IdCardSim.h"

#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// C linkage and default visibility keep the names unmangled and exported, so dlsym can find them.
#define TVSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
    std::map<std::string, std::string> values;
    // Starts as a single 1, so Authenticate succeeds whenever a card is present.
    std::vector<int> auth{1};
    size_t authNext = 0;
    bool authenticated = false; // the last Authenticate found a card; the port was not reopened since
    std::string log;
};

// Guards the single State across all exported calls, which may come from different threads.
std::mutex mutex;

State& state()
{
    // One State per loaded copy of the library. tvsim_idcard_reset replaces it wholesale.
    static State s;
    return s;
}

int intValue(const State& s, const char* key, int fallback)
{
    auto it = s.values.find(key);
    // A missing or empty key gives the fallback. Non-numeric text gives 0 through atoi.
    return it == s.values.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
}

std::string value(const State& s, const char* key)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? std::string() : it->second;
}

void note(State& s, const std::string& call)
{
    if (!s.log.empty())
        s.log += ' ';
    s.log += call;
}

std::string toGbk(const std::string& utf8)
{
    // If the converter cannot be opened, the UTF-8 bytes are returned unchanged.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    // The return value is ignored. Conversion stops at the first sequence GBK cannot hold, and
    // only what was converted up to that point is kept.
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

void put(unsigned char* buffer, int capacity, int offset, int length, const std::string& utf8)
{
    const std::string gbk = toGbk(utf8);
    // At most length bytes are copied, never at or past capacity. The slot is neither cleared nor
    // terminated, so shorter text leaves the buffer's earlier bytes after it.
    for (int i = 0; i < length && i < int(gbk.size()) && offset + i < capacity; ++i)
        buffer[offset + i] = static_cast<unsigned char>(gbk[size_t(i)]);
}

void writePhoto(const State& s)
{
    const std::string dir = value(s, "photo_dir");
    if (dir.empty())
        return;
    const int w = 102, h = 126;
    // 24-bit rows are padded to a multiple of four bytes: 102 * 3 = 306 becomes 308, so the pixel
    // data is 308 * 126 = 38808 bytes.
    const int rowBytes = (w * 3 + 3) & ~3;
    const int imageBytes = rowBytes * h;
    unsigned char header[54] = {'B', 'M'};
    auto le32 = [&](int at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    le32(2, 54u + unsigned(imageBytes));
    le32(10, 54);
    le32(14, 40);
    le32(18, unsigned(w));
    // A positive height makes the rows run bottom-up, although every row is the same here.
    le32(22, unsigned(h));
    header[26] = 1;
    header[28] = 24;
    le32(34, unsigned(imageBytes));
    unsigned colour = 0x3366cc;
    const std::string c = value(s, "photo_colour");
    if (!c.empty())
        colour = unsigned(std::strtoul(c.c_str(), nullptr, 16));
    std::vector<unsigned char> pixels(size_t(imageBytes), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[size_t(y * rowBytes + x * 3)];
            // Pixels are stored blue, green, red, so rrggbb is written low byte first.
            p[0] = colour & 0xff;
            p[1] = (colour >> 8) & 0xff;
            p[2] = (colour >> 16) & 0xff;
        }
    std::string path = dir;
    if (path.back() != '/')
        path += '/';
    path += "photo.bmp";
    // An existing photo.bmp is overwritten on every successful read. A file that cannot be opened
    // is skipped silently.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// --- control ---------------------------------------------------------------------

TVSIM_EXPORT void tvsim_idcard_reset(void)
{
    std::lock_guard lock(mutex);
    // Also clears the log and sets auth back to a single 1.
    state() = State();
}

TVSIM_EXPORT void tvsim_idcard_set(const char* key, const char* v)
{
    std::lock_guard lock(mutex);
    State& s = state();
    // Null key or value become empty strings.
    const std::string k = key ? key : "";
    const std::string text = v ? v : "";
    s.values[k] = text;
    if (k == "auth") {
        s.auth.clear();
        s.authNext = 0;
        size_t start = 0;
        // Empty items are skipped, so "0,,1" gives 0 then 1. A list with no items falls back to a
        // single 1.
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            if (comma > start)
                s.auth.push_back(std::atoi(text.substr(start, comma - start).c_str()));
            start = comma + 1;
        }
        if (s.auth.empty())
            s.auth.push_back(1);
    }
}

TVSIM_EXPORT const char* tvsim_idcard_log(void)
{
    std::lock_guard lock(mutex);
    // The returned pointer stays valid only until the next call to this function.
    static std::string copy;
    copy = state().log;
    return copy.c_str();
}

// --- the reader library's entry points ----------------------------------------------

TVSIM_EXPORT int InitComm(int port)
{
    std::lock_guard lock(mutex);
    State& s = state();
    note(s, "InitComm(" + std::to_string(port) + ")");
    // Reopening the port forgets any earlier authentication.
    s.authenticated = false;
    return intValue(s, "init", 1);
}

TVSIM_EXPORT int Authenticate(void)
{
    std::lock_guard lock(mutex);
    State& s = state();
    note(s, "Authenticate");
    // A failing InitComm setting makes Authenticate return 0 without using up an answer from the
    // list.
    if (intValue(s, "init", 1) != 1)
        return 0;
    const bool card = !value(s, "name").empty() || !value(s, "raw").empty();
    // Once the index passes the end, the last answer repeats. For "0,0,1" the calls return 0, 0,
    // 1, 1 and so on. The index also advances while no card is present.
    const int r = card ? s.auth[std::min(s.authNext, s.auth.size() - 1)] : 0;
    if (s.authNext < s.auth.size())
        ++s.authNext;
    s.authenticated = r == 1;
    return r;
}

TVSIM_EXPORT int ReadBaseMsg(unsigned char* message, int* length)
{
    std::lock_guard lock(mutex);
    State& s = state();
    note(s, "ReadBaseMsg");
    // A non-1 read setting is returned before the authentication and pointer checks.
    const int r = intValue(s, "read", 1);
    if (r != 1)
        return r;
    if (!s.authenticated || !message || !length)
        return 0; // no card authenticated since the port opened
    // The buffer size is taken from *length, which is never updated.
    const int capacity = *length;
    const std::string raw = value(s, "raw");
    if (!raw.empty()) {
        // Each digit pair becomes one byte. A trailing odd digit is ignored, and a non-hex digit
        // counts as 0.
        for (size_t i = 0; i + 1 < raw.size() && int(i / 2) < capacity; i += 2) {
            const int hi = hexDigit(raw[i]), lo = hexDigit(raw[i + 1]);
            message[i / 2] = static_cast<unsigned char>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
        }
    } else {
        if (value(s, "name").empty())
            return 0; // no card on the reader
        put(message, capacity, 0, 31, value(s, "name"));
        put(message, capacity, 31, 3, value(s, "sex"));
        put(message, capacity, 34, 10, value(s, "nation"));
        const std::string birth = value(s, "birth");
        // Birth is split into year, month and day slots. A date shorter than six or eight
        // characters leaves the later slots unwritten.
        put(message, capacity, 44, 4, birth.substr(0, std::min<size_t>(4, birth.size())));
        if (birth.size() >= 6)
            put(message, capacity, 48, 2, birth.substr(4, 2));
        if (birth.size() >= 8)
            put(message, capacity, 50, 2, birth.substr(6, 2));
        put(message, capacity, 53, 71, value(s, "address"));
        put(message, capacity, 124, 19, value(s, "id"));
        put(message, capacity, 143, 31, value(s, "issuer"));
    }
    // The photo is written only on a successful read.
    writePhoto(s);
    return 1;
}

TVSIM_EXPORT int ReadBaseMsgW(unsigned char* message, int* length)
{
    std::lock_guard lock(mutex);
    // Logs the call and reports success without touching the buffer.
    note(state(), "ReadBaseMsgW");
    (void)message;
    (void)length;
    return 1;
}

TVSIM_EXPORT int ReadBaseInfos(char* name, char* sex, char* nation, char* birth, char* number, char* address,
                               char* issuer, char* validFrom, char* validTo)
{
    std::lock_guard lock(mutex);
    note(state(), "ReadBaseInfos");
    // Each non-null buffer is emptied. Only its first byte is written.
    for (char* b : {name, sex, nation, birth, number, address, issuer, validFrom, validTo})
        if (b)
            b[0] = '\0';
    return 1;
}

TVSIM_EXPORT int GetSAMIDToStr(char* samId)
{
    std::lock_guard lock(mutex);
    note(state(), "GetSAMIDToStr");
    // The caller's buffer must hold a fixed 36-character text plus its terminator.
    if (samId)
        std::strcpy(samId, "05.01-20240101-0000000001-0000000001");
    return 1;
}

TVSIM_EXPORT int CloseComm(void)
{
    std::lock_guard lock(mutex);
    State& s = state();
    note(s, "CloseComm");
    // Closing also forgets authentication, as InitComm does.
    s.authenticated = false;
    return intValue(s, "close", 1);
}
