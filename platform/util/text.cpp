// Pattern search in a byte buffer. Replies from the controller are short
// ASCII texts, but the buffer may hold anything (noise on the line), so the
// search works on bytes and never looks outside the view it was given.
#include "platform/utility.h"

#include <algorithm>
#include <cstddef>

namespace {

unsigned char FoldAscii(unsigned char c)
{
    // Only A-Z fold; bytes above 127 are Latin-1 and compare exactly, so the
    // result does not depend on the C library's locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

// start past the end of the buffer, or a count reaching past it, is cut to
// the buffer. A negative start, or a negative count other than -1, finds
// nothing. An empty pattern matches at once and returns the (clipped) start,
// searching from either side.
int FindPattern(std::string_view buffer, int start, int count, std::string_view pattern,
                int caseSensitive, int fromRight)
{
    if (start < 0 || count < -1)
        return -1;
    const std::size_t first = std::min(static_cast<std::size_t>(start), buffer.size());
    std::size_t length = buffer.size() - first;
    if (count != -1)
        length = std::min(length, static_cast<std::size_t>(count));
    if (pattern.empty())
        return static_cast<int>(first);
    const std::string_view window = buffer.substr(first, length);
    const auto same = [exact = caseSensitive != 0](unsigned char a, unsigned char b) {
        return exact ? a == b : FoldAscii(a) == FoldAscii(b);
    };
    const auto found =
        fromRight == 0
            ? std::search(window.begin(), window.end(), pattern.begin(), pattern.end(), same)
            : std::find_end(window.begin(), window.end(), pattern.begin(), pattern.end(), same);
    return found == window.end() ? -1 : static_cast<int>(first + (found - window.begin()));
}
