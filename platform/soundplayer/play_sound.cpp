// rx7300-play-sound FILE [--loop]: plays one WAV file and exits when it ends.
//
// The program starts this for its sounds instead of loading the audio stack
// itself: a front panel that runs for days would otherwise carry the sound
// server's client libraries and their codecs in memory for a chime that
// plays once at start-up. Without an output device it exits at once, silent.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const bool loop = args.contains(QStringLiteral("--loop"));
    if (QMediaDevices::audioOutputs().isEmpty())
        return 0;

    QSoundEffect effect;
    QObject::connect(&effect, &QSoundEffect::statusChanged, [&] {
        if (effect.status() == QSoundEffect::Error)
            QCoreApplication::exit(1);
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, [&] {
        if (!effect.isPlaying() && effect.status() == QSoundEffect::Ready)
            QCoreApplication::exit(0);
    });
    effect.setSource(QUrl::fromLocalFile(args.at(1)));
    effect.setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect.play();
    // A device that never reports the end does not keep us alive.
    if (!loop)
        QTimer::singleShot(60'000, [] { QCoreApplication::exit(0); });
    return app.exec();
}
