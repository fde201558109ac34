// Beep and WAV playback. Sound is a courtesy: a missing file, a missing
// audio device or a sound system that fails is silence, never an error the
// operator sees. The sound effect is a Qt object of the UI thread; other
// threads post their requests there.
#include "platform/toolbox.h"
#include "platform/userint.h"
#include "platform/util/uiwait.h"
#include "platform/utility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <string>

namespace {

// UI thread only.
QPointer<QSoundEffect> effect;
bool cleanupRegistered = false;

void ReleaseEffect()
{
    delete effect.data();
    effect.clear();
}

bool EffectBusy()
{
    return effect && (effect->isPlaying() || effect->status() == QSoundEffect::Loading);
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
    // Without an output device the multimedia back end has nothing to play
    // on; some back ends misbehave when asked anyway.
    if (QMediaDevices::audioOutputs().isEmpty())
        return 0;
    if (EffectBusy()) {
        if ((flags & SND_NOSTOP) != 0)
            return 0;
        effect->stop();
    }
    if (!effect) {
        effect = new QSoundEffect();
        if (!cleanupRegistered) {
            // Released with the application, before the multimedia back end.
            qAddPostRoutine(ReleaseEffect);
            cleanupRegistered = true;
        }
    }
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    effect->setLoopCount((flags & SND_LOOP) != 0 ? QSoundEffect::Infinite : 1);
    effect->play();
    if (effect->status() == QSoundEffect::Error)
        return 0;
    const bool synchronous = (flags & (SND_ASYNC | SND_LOOP)) == 0;
    if (synchronous) {
        // A synchronous sound holds the caller until it ends (at most a
        // minute, in case the device never reports the end).
        rtsvc::UiWait(Timer() + 60.0, [] { return !EffectBusy(); });
    }
    return 1;
}

void StopOnUiThread()
{
    if (effect)
        effect->stop();
}

}  // namespace

void CVI_Beep()
{
    if (rtsvc::OnUiThread())
        QApplication::beep();
    else
        rtsvc::PostToUi([] { QApplication::beep(); });
}

// A null file stops the sound that is playing, as the original call did.
int sndPlaySoundA(const char* file, unsigned flags)
{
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
    if (rtsvc::OnUiThread())
        return PlayOnUiThread(path, flags);
    // From another thread the start is only requested; whether a device
    // takes it is not waited for.
    const bool posted = rtsvc::PostToUi([path, flags] { PlayOnUiThread(path, flags); });
    return posted ? 1 : 0;
}

void StopPCSound()
{
    if (rtsvc::OnUiThread())
        StopOnUiThread();
    else
        rtsvc::PostToUi(StopOnUiThread);
}
