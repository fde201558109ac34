// Utility run-time: time and waiting, dates, pattern search, files, beep,
// help and sound. Callable from any thread unless a function says otherwise.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// ---- time ------------------------------------------------------------------
// Seconds on a monotonic clock, with sub-millisecond resolution.
double Timer();
// Waits until `interval` seconds after `start` (a Timer() value). On the UI
// thread the windows keep painting and timers keep ticking, but no user
// input is delivered while waiting.
void SyncWait(double start, double interval);
// Waits `seconds`, with the same UI-thread behaviour as SyncWait.
void Delay(double seconds);
// Local date and time; 0 on success.
int GetSystemDate(int& month, int& day, int& year);
int CVI_GetSystemTime(int& hours, int& minutes, int& seconds);
// Local date and time to the millisecond, with the zone's offset from UTC in
// minutes (east positive) at that moment; 0 on success.
struct LocalDateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;
};
int GetLocalDateTime(LocalDateTime& out);

// ---- text --------------------------------------------------------------------
// Looks for `pattern` in buffer[start .. start+count) (count -1: to the end of
// the buffer). Returns the index in buffer, or -1. Never reads outside buffer:
// a start or count reaching past the end is cut to it; a negative start finds
// nothing. Case-insensitive search folds ASCII letters only. An empty
// pattern returns the (cut) start.
int FindPattern(std::string_view buffer, int start, int count, std::string_view pattern,
                int caseSensitive, int fromRight);

// ---- files -----------------------------------------------------------------
// Bytes are kept exactly (text is Latin-1, one byte per character). Handles
// are small positive integers (the smallest free one). A handle may be used
// by two threads at once; each call on it is done whole before the next, and
// no call waits for the reads, writes or syncs of another handle.
enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 };
enum { VAL_TRUNCATE = 0, VAL_OPEN_AS_IS = 2 };
enum { VAL_ASCII = 1 };
enum { VAL_START_OF_FILE = 0 };
// Negative statuses of the file functions (besides ReadLine's -1 and -2).
enum {
    FILE_ERR_NOT_FOUND = -201,
    FILE_ERR_ACCESS_DENIED = -202,
    FILE_ERR_IO = -203,
    FILE_ERR_BAD_HANDLE = -204,
    FILE_ERR_TOO_MANY_OPEN = -205,
    FILE_ERR_BAD_ARGUMENT = -206,
    FILE_ERR_DISK_FULL = -207,
    FILE_ERR_NOT_REGULAR = -208,  // a FIFO, device or socket, not a file
    FILE_ERR_EXISTS = -209,       // CreateNewFile: the name is taken
};
// Returns a positive handle, or a negative status. Creates a missing file
// unless access is VAL_READ_ONLY. Only regular files are opened: a FIFO, a
// device or a socket gives FILE_ERR_NOT_REGULAR (a folder
// FILE_ERR_ACCESS_DENIED) at once, without waiting for a writer or reading
// an endless stream.
int CVI_OpenFile(std::string_view name, int access, int action, int type);
// Reads one line into `line` without its end (LF, CRLF or a lone CR); keeps
// at most `limit` bytes and skips the rest of a longer line. Returns the
// number of bytes kept, -2 at end of file, -1 on an error.
int ReadLine(int handle, std::string& line, int limit);
// Writes the text (count -1: all of it) and a line end ("\n"). Returns the
// bytes written including the line end, or -1.
int WriteLine(int handle, std::string_view text, int count);
// WriteLine, then hands everything written so far to the system at once
// (one write call when it can): a crash of the program after it returns
// loses nothing of the line. No fsync; FlushFile does that.
int WriteLineNow(int handle, std::string_view text);
// Creates a file that does not exist yet, for writing, and never opens or
// follows an existing name (FILE_ERR_EXISTS): two writers that pick the
// same name cannot both get it. Returns a positive handle or a negative
// status.
int CreateNewFile(std::string_view name);
// Moves to `offset` bytes from the start (the one origin there is); returns
// the new position or a negative status.
long SetFilePtr(int handle, long offset, int origin);
// Pushes written bytes to the disk (fsync); 0 on success. While the disk
// works, the handle can be written, read and closed by other threads; what
// was written before the call is on the disk when it returns 0.
int FlushFile(int handle);
// 0 on success, negative on failure.
int CVI_CloseFile(int handle);
// Linux has no hidden, system or archive flag: setting them succeeds, for a
// file that is there, doing nothing. readOnly must be -1 (unchanged).
int SetFileAttrs(std::string_view name, int readOnly, int system, int hidden, int archive);
int CVI_DeleteFile(std::string_view name);
// Replaces `to` by `from` in one step (rename); 0 on success.
int CVI_RenameFile(std::string_view from, std::string_view to);
// Starts a save that replaces a file whole. A name that is a symbolic link
// is followed to the file it leads to, and that file is the one replaced
// (`target` receives its name; it need not exist yet). Creates a new
// temporary file beside it under a name no other file has (`temp`),
// exclusively: an existing file or link of that name is never opened or
// followed. The temporary file has the target's permission bits, or those
// of a newly created file when the target does not exist. Returns a handle
// open for writing, or a negative status (FILE_ERR_NOT_REGULAR when the
// target is not a regular file). The caller writes, FlushFile()s and closes
// the handle, then renames temp over target, or deletes temp.
int OpenReplacementFile(std::string_view name, std::string& temp, std::string& target);
// Test seam: called with the target's path when a file is about to be
// replaced whole by a rename (CVI_RenameFile, every write of the settings
// store), that is after the new contents are complete in their temporary
// file and before they take the target's place. The crash tests stop the
// program there. nullptr (the default, and all the shipped program uses)
// calls nothing.
using FileReplaceHook = void (*)(std::string_view target);
void SetFileReplaceHookForTest(FileReplaceHook hook);
// Test seam: called with the name given to CVI_OpenFile or
// OpenReplacementFile before anything is opened. A negative file status
// returned makes that open fail with it (how a file that another user owns
// looks to a program not run as root); 0 opens as usual. nullptr (the
// default) calls nothing.
using FileOpenHook = int (*)(std::string_view name);
void SetFileOpenHookForTest(FileOpenHook hook);
// Test seam: what FlushFile calls for this one handle instead of fsync(2),
// with a descriptor of its file; it answers as fsync does (0, or -1 with
// errno set). An empty function (the default) syncs. Returns 0, or
// FILE_ERR_BAD_HANDLE.
using FileSyncHook = std::function<int(int descriptor)>;
int SetFileSyncHookForTest(int handle, FileSyncHook sync);
// Text of a negative file status.
const char* GetFileErrorString(int status);
// Folder of the per-run data files: $RX7300_RUNS_DIR when set, otherwise
// runs/ in the user's data folder ($XDG_DATA_HOME, or ~/.local/share, then
// rx7300-programmer/runs), beside the history the run script keeps there.
// The folder is made (with its parents) when missing. Returns 0 and the
// path, or a negative file status when it cannot be made.
int GetRunsFolder(std::string& path);
// Shows a folder in the desktop's file manager (whatever opens folders
// there). Returns 0 when the desktop took it, FILE_ERR_NOT_FOUND for a
// folder that does not exist, FILE_ERR_IO when nothing could open it.
int OpenFolderOnDesktop(std::string_view path);
// Test seam: called on the UI thread with the file URL instead of asking the
// desktop; its result stands for the desktop's answer (nonzero: opened).
// nullptr (the default, and all the shipped program uses) asks the desktop.
using OpenUrlHook = int (*)(std::string_view url);
void SetOpenUrlHookForTest(OpenUrlHook hook);

// ---- beep, sound, help -------------------------------------------------------
void CVI_Beep();
// Flags of sndPlaySoundA.
enum : unsigned {
    SND_SYNC = 0x0000,
    SND_ASYNC = 0x0001,
    SND_NODEFAULT = 0x0002,
    SND_LOOP = 0x0008,
    SND_NOSTOP = 0x0010,
};
// Plays a WAV file (relative names are looked up in the assets folder).
// Returns 1 when the player started (without an output device it stays
// silent), 0 otherwise (missing file, no player, or SND_NOSTOP while a sound
// plays). Called off the UI thread, the start is
// posted there and 1 means it was requested. A null file stops the sound.
int sndPlaySoundA(const char* file, unsigned flags);
// Test seam: called with the file name ("" for none) and the flags of every
// sndPlaySoundA call, before the sound is looked for. nullptr (the default,
// and all the shipped program uses) calls nothing.
using SoundPlayHook = void (*)(std::string_view file, unsigned flags);
void SetSoundPlayHookForTest(SoundPlayHook hook);
// Help commands.
enum { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3 };
// Shows our own help window for an HTML help file (looked up in the assets
// folder): contents, a topic by number (anchor "topicN"), or quit (closes the
// window of that file). Returns 1 on success, 0 on failure.
int SystemHelp(std::string_view helpFile, int command, int topic, std::string_view text);
// Test hook: whether the help window for a file is shown, and its topic.
bool HelpWindowShown(std::string_view helpFile, int* topic);
