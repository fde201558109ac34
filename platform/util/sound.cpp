// Beep and WAV playback. Sound is a courtesy: a missing file, a missing
// audio device or a sound system that fails is silence, never an error the
// operator sees. WAV files play in a helper process, rx7300-play-sound, so
// that the program itself never loads the audio stack (see the helper).
// The helper process is a Qt object of the UI thread; other threads post
// their requests there.
#include "platform/thread/uithread.h"
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <memory>
#include <string>

namespace {

std::atomic<SoundPlayHook> playHook{nullptr};

// UI thread only.
std::unique_ptr<QProcess> player;
bool cleanupRegistered = false;

bool PlayerBusy() { return player && player->state() != QProcess::NotRunning; }

void StopPlayer()
{
    if (!PlayerBusy())
        return;
    player->terminate();
    if (!player->waitForFinished(1000)) {
        player->kill();
        player->waitForFinished(1000);
    }
}

void ReleasePlayer()
{
    StopPlayer();
    player.reset();
}

// The helper sits in libexec/ beside the executables' folder in the build
// tree, and in the program's libexec folder below the install prefix.
QString PlayerPath()
{
    const QString name = QStringLiteral("rx7300-play-sound");
    const QString libexec =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/"));
    for (const QString& path : {libexec + QStringLiteral("/") + name,
                                libexec + QStringLiteral("/rx7300-programmer/") + name,
                                QStringLiteral(RX_LIBEXEC_DIR "/") + name}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// Relative names are the program's own sounds in the assets folder; the
// working directory is the second place looked at.
std::string ResolveSound(const char* file)
{
    const std::string name(file);
    if (!name.empty() && name.front() == '/')
        return name;
    const std::string asset = ResourcePath("assets/" + name);
    if (!asset.empty() && QFileInfo::exists(QString::fromStdString(asset)))
        return asset;
    return name;
}

int PlayOnUiThread(const std::string& path, unsigned flags)
{
    const QString program = PlayerPath();
    if (program.isEmpty())
        return 0;
    if (PlayerBusy()) {
        if ((flags & SND_NOSTOP) != 0)
            return 0;
        StopPlayer();
    }
    if (!cleanupRegistered) {
        // The sound ends with the application.
        qAddPostRoutine(ReleasePlayer);
        cleanupRegistered = true;
    }
    player = std::make_unique<QProcess>();
    player->setProgram(program);
    QStringList args{QFileInfo(QString::fromStdString(path)).absoluteFilePath()};
    if ((flags & SND_LOOP) != 0)
        args << QStringLiteral("--loop");
    player->setArguments(args);
    player->setStandardOutputFile(QProcess::nullDevice());
    player->setStandardErrorFile(QProcess::nullDevice());
    player->start();
    if (!player->waitForStarted(2000))
        return 0;
    const bool synchronous = (flags & (SND_ASYNC | SND_LOOP)) == 0;
    if (synchronous) {
        // A synchronous sound holds the caller until it ends (the helper
        // gives up after a minute if the device never reports the end).
        rtthread::WaitFor(Timer() + 65.0, [] { return !PlayerBusy(); });
    }
    return 1;
}

}  // namespace

void CVI_Beep()
{
    if (rtthread::UiThreadOnly(__func__))
        QApplication::beep();
}

// A null file stops the sound that is playing, as the original call did.
int sndPlaySoundA(const char* file, unsigned flags)
{
    if (const SoundPlayHook hook = playHook.load())
        hook(file != nullptr ? file : "", flags);
    if (file == nullptr || *file == '\0') {
        StopPCSound();
        return 1;
    }
    const std::string path = ResolveSound(file);
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        if ((flags & SND_NODEFAULT) == 0)
            CVI_Beep();
        return 0;
    }
    if (!rtthread::UiThreadOnly(__func__))
        return 0;
    return PlayOnUiThread(path, flags);
}

void SetSoundPlayHookForTest(SoundPlayHook hook) { playHook.store(hook); }

void StopPCSound()
{
    if (rtthread::UiThreadOnly(__func__))
        StopPlayer();
}
