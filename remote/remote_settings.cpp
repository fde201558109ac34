/*
 * Loads the remote-control and metrics settings from the store, saves them, checks them against
 * each other and handles the password hash. Loading starts from the struct's defaults and replaces
 * a field only with an acceptable stored value. It does not check how the fields fit together;
 * RemoteSettingsProblem does that on a complete set. HashRemotePassword makes the text kept in
 * passwordHash, and RemotePasswordMatches later checks a typed password against it.
 */
#include "remote/remote_settings.h"

#include "app/registry_settings.h"
#include "platform/registry.h"
#include "remote/scpi.h"

#include <sodium.h>

namespace {

// The function-local static runs sodium_init once, even with several threads calling, and keeps
// the result, so a failure lasts until the program ends. An already initialised library returns 1,
// which counts as ready.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The field comes in holding its default. The range is tested while the value is still unsigned,
// so a huge one cannot turn negative first: a stored PORT of 70000 leaves 5025 in place.
void ReadNumber(const char* name, int& field, unsigned lowest, unsigned highest)
{
    unsigned v = static_cast<unsigned>(field);
    if (RegReadULong(REGISTRY_ROOT, REMOTE_KEY, name, v, 0) >= 0 && v >= lowest && v <= highest)
        field = static_cast<int>(v);
}

void ReadText(const char* name, std::string& field)
{
    std::string v;
    if (RegReadString(REGISTRY_ROOT, REMOTE_KEY, name, v) >= 0 && !v.empty())
        field = v;
}

}  // namespace

RemoteSettings LoadRemoteSettings()
{
    RemoteSettings s;
    ReadNumber("MODE", s.mode, REMOTE_OFF, REMOTE_FULL);
    ReadNumber("PORT", s.port, 1, 65535);
    ReadText("ADDRESS", s.address);
    ReadNumber("METRICS", s.metrics, 0, 1);
    ReadNumber("METRICS_PORT", s.metricsPort, 1, 65535);
    ReadText("METRICS_ADDRESS", s.metricsAddress);
    std::string hash;
    // crypto_pwhash_STRBYTES includes the terminating null, so a valid hash string is shorter than
    // it. Longer text is ignored and the settings count as having no password.
    if (RegReadString(REGISTRY_ROOT, REMOTE_KEY, "PasswordHash", hash) >= 0 &&
        hash.size() < crypto_pwhash_STRBYTES)
        s.passwordHash = hash;
    return s;
}

int SaveRemoteSettings(const RemoteSettings& s)
{
    // The initialiser makes all the writes, in this order, before any status is looked at, so one
    // failure does not keep the later values from being stored.
    const int statuses[] = {
        RegWriteULong(REGISTRY_ROOT, REMOTE_KEY, "MODE", static_cast<unsigned>(s.mode), 0),
        RegWriteULong(REGISTRY_ROOT, REMOTE_KEY, "PORT", static_cast<unsigned>(s.port), 0),
        RegWriteString(REGISTRY_ROOT, REMOTE_KEY, "ADDRESS", s.address),
        RegWriteULong(REGISTRY_ROOT, REMOTE_KEY, "METRICS", static_cast<unsigned>(s.metrics), 0),
        RegWriteULong(REGISTRY_ROOT, REMOTE_KEY, "METRICS_PORT",
                      static_cast<unsigned>(s.metricsPort), 0),
        RegWriteString(REGISTRY_ROOT, REMOTE_KEY, "METRICS_ADDRESS", s.metricsAddress),
        RegWriteString(REGISTRY_ROOT, REMOTE_KEY, "PasswordHash", s.passwordHash),
    };
    for (const int status : statuses)
        if (status < 0)
            return status;
    return 0;
}

std::string RemoteSettingsProblem(const RemoteSettings& s)
{
    if (s.mode != REMOTE_OFF && (s.port < 0 || s.port > 65535))
        return "The remote-control port must be between 1 and 65535.";
    if (s.metrics != 0 && (s.metricsPort < 0 || s.metricsPort > 65535))
        return "The metrics port must be between 1 and 65535.";
    if (s.mode == REMOTE_FULL && !IsLoopbackAddress(s.address) && s.passwordHash.empty())
        return "Full remote control on " + s.address +
               ", an address other than loopback, needs a password.";
    // Port 0 lets the system choose a free port, so two zeros are no clash.
    if (s.mode != REMOTE_OFF && s.metrics != 0 && s.port != 0 && s.port == s.metricsPort &&
        s.address == s.metricsAddress)
        return "Remote control and metrics cannot share one address and port.";
    return {};
}

std::string RemoteModeText(const RemoteSettings& s)
{
    const std::string where = s.address + ":" + std::to_string(s.port);
    switch (s.mode) {
    case REMOTE_READ_ONLY: return "read-only on " + where;
    case REMOTE_FULL: return "full control on " + where;
    default: return "off";
    }
}

std::string HashRemotePassword(std::string_view password)
{
    if (!SodiumReady())
        return {};
    char hash[crypto_pwhash_STRBYTES] = {};
    // Each call uses a new random salt, so hashing one password twice gives different strings.
    // Hashes can be compared only through RemotePasswordMatches.
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash;
}

bool RemotePasswordMatches(const std::string& hash, std::string_view typed)
{
    if (!SodiumReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

bool RemotePasswordAcceptable(std::string_view password)
{
    if (password.size() < REMOTE_PASSWORD_MIN || password.size() > REMOTE_PASSWORD_MAX)
        return false;
    // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
    // unsigned, they fail the upper one.
    for (const char c : password)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}
