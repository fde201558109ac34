// rx7300-set-password: sets the maintenance password of RX7300 Programmer.
//
// Reads the new password twice without echo from the terminal (or one line
// from standard input when that is not a terminal, for scripts), checks that
// it is exactly six lower-case letters, and stores its salted Argon2id hash
// (libsodium crypto_pwhash_str, interactive limits) in the settings store:
//   key   SOFTWARE\Vantor\RX7300 Programmer\Maintenance
//   value PasswordHash (text)
// The password itself is never written anywhere. "--clear" removes access by
// storing an empty hash. The store file is the program's own
// (RX7300_SETTINGS_FILE when set).
#include "app/registry_settings.h"
#include "platform/registry.h"
#include "settings/maintenance.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

namespace {

struct termios savedTerminal;
volatile std::sig_atomic_t echoOff = 0;

// An interrupt while echo is off must not leave the terminal silent.
extern "C" void RestoreAndExit(int sig)
{
    if (echoOff != 0)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class NoEcho {
public:
    NoEcho()
    {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        std::signal(SIGINT, RestoreAndExit);
        std::signal(SIGTERM, RestoreAndExit);
        std::signal(SIGHUP, RestoreAndExit);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            echoOff = 1;
    }
    ~NoEcho()
    {
        if (echoOff != 0)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        echoOff = 0;
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
};

// Text that holds a password; wiped when it goes.
class Secret {
public:
    Secret() = default;
    ~Secret() { sodium_memzero(buffer.data(), buffer.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    std::string_view view() const { return {buffer.data(), length}; }
    std::array<char, 256> buffer{};
    size_t length = 0;
};

// One line without its end; false at end of input. Reads byte by byte so no
// copy of the password is left in a stream buffer of ours.
bool ReadSecretLine(Secret& out)
{
    out.length = 0;
    char c = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0)
            return out.length != 0;
        if (c == '\n')
            return true;
        if (c != '\r' && out.length < out.buffer.size())
            out.buffer[out.length++] = c;
    }
}

bool IsValidPassword(std::string_view pw)
{
    if (pw.size() != static_cast<size_t>(MAINTENANCE_PASSWORD_LENGTH))
        return false;
    for (char c : pw)
        if (c < 'a' || c > 'z')
            return false;
    return true;
}

void Usage()
{
    std::cout << "Usage: rx7300-set-password [--clear]\n"
                 "Sets the maintenance password of RX7300 Programmer: six lower-case letters.\n"
                 "The password is read twice without echo from the terminal, or as one line\n"
                 "from standard input. Only a salted hash of it is stored, in\n  "
              << RegistryFilePath()
              << "\n(or the file named by RX7300_SETTINGS_FILE).\n"
                 "  --clear   remove the password: maintenance access cannot be granted\n";
}

int Store(std::string_view hash)
{
    const int status = RegWriteString(REGISTRY_ROOT, MAINTENANCE_KEY, PASSWORD_HASH_VALUE, hash);
    if (status < 0) {
        const char* reason = GetGeneralErrorString(status);
        std::cerr << "rx7300-set-password: cannot write " << RegistryFilePath() << ": "
                  << (reason != nullptr ? reason : "error") << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool clear = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (arg == "--clear") {
            clear = true;
            continue;
        }
        std::cerr << "rx7300-set-password: unknown option " << arg << "\n";
        Usage();
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "rx7300-set-password: libsodium cannot be initialised\n";
        return 1;
    }
    if (clear) {
        if (Store("") != 0)
            return 1;
        std::cout << "Maintenance password removed.\n";
        return 0;
    }

    Secret first;
    if (isatty(STDIN_FILENO) != 0) {
        Secret second;
        {
            NoEcho quiet;
            std::cout << "New maintenance password (six lower-case letters): " << std::flush;
            const bool gotFirst = ReadSecretLine(first);
            std::cout << "Repeat it: " << std::flush;
            const bool gotSecond = gotFirst && ReadSecretLine(second);
            if (!gotSecond) {
                std::cerr << "rx7300-set-password: no password given\n";
                return 1;
            }
        }
        if (first.view() != second.view()) {
            std::cerr << "rx7300-set-password: the two entries differ; nothing stored\n";
            return 1;
        }
    } else if (!ReadSecretLine(first)) {
        std::cerr << "rx7300-set-password: no password on standard input\n";
        return 1;
    }

    if (!IsValidPassword(first.view())) {
        std::cerr
            << "rx7300-set-password: the password must be exactly six lower-case letters (a-z); "
               "nothing stored\n";
        return 1;
    }

    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, first.buffer.data(), first.length,
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        std::cerr << "rx7300-set-password: out of memory while hashing\n";
        return 1;
    }
    if (Store(hash) != 0)
        return 1;
    std::cout << "Maintenance password set in " << RegistryFilePath() << "\n";
    return 0;
}
