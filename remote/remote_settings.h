// Settings of remote control and of the metrics endpoint, in the settings
// store under their own subkey, and the rules they must keep. Both
// services are off by default and listen on loopback unless set otherwise.
//
// The password that full control may ask for is never kept in the clear:
// the store holds a salted Argon2id hash of it (libsodium crypto_pwhash_str,
// as for the maintenance password), set from the remote-control dialog.
//
// Threads: Load and Save on the UI thread; the hash functions on any thread
// (a client's password is checked off the UI thread).
#pragma once

#include <string>
#include <string_view>

constexpr const char* REMOTE_KEY = "SOFTWARE\\Vantor\\RX7300 Programmer\\Remote";

enum { REMOTE_OFF = 0, REMOTE_READ_ONLY = 1, REMOTE_FULL = 2 };

constexpr int REMOTE_DEFAULT_PORT = 5025;
constexpr int METRICS_DEFAULT_PORT = 9725;
constexpr size_t REMOTE_PASSWORD_MIN = 4;
constexpr size_t REMOTE_PASSWORD_MAX = 64;

struct RemoteSettings {
    int mode = REMOTE_OFF;
    std::string address = "127.0.0.1";
    int port = REMOTE_DEFAULT_PORT;
    int metrics = 0;
    std::string metricsAddress = "127.0.0.1";
    int metricsPort = METRICS_DEFAULT_PORT;
    // Empty: no password set.
    std::string passwordHash;
};

// Values missing or out of range in the store keep their defaults.
RemoteSettings LoadRemoteSettings();
// 0, or the first negative status of the store.
int SaveRemoteSettings(const RemoteSettings& s);

// Why these settings cannot be put in force ("" when they can): full
// control off loopback without a password, a port outside 1..65535, both
// services on one address and port.
std::string RemoteSettingsProblem(const RemoteSettings& s);
// "off", "read-only on 127.0.0.1:5025", "full control on 0.0.0.0:5025".
std::string RemoteModeText(const RemoteSettings& s);

// The hash to store for a password ("" when libsodium fails), and whether a
// typed password matches a stored hash (never with an empty hash).
std::string HashRemotePassword(std::string_view password);
bool RemotePasswordMatches(const std::string& hash, std::string_view typed);
// A password the dialog accepts: 4 to 64 printable ASCII characters.
bool RemotePasswordAcceptable(std::string_view password);
