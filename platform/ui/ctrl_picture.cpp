// The picture ring: a list of pictures, shown one at a time by the animation
// it turns into (toolbox_ui.cpp); the program gives it no value.
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/picturering.h"

#include <QFileInfo>

namespace rtui {

namespace {

class PictureRingKind : public ControlKind {
public:
    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        ring = new PictureRing(area);
        QStringList files;
        for (const QString& f : s.pictures)
            files << (QFileInfo(f).isAbsolute() ? f
                                                : FromUtf8(ResourcePath("assets/" + ToUtf8(f))));
        ring->setPictures(files);
        return ring;
    }

    void stop(Control& /*c*/) override
    {
        if (ring)
            ring->stopAnimation();
    }

private:
    QPointer<PictureRing> ring;
};

}  // namespace

std::unique_ptr<ControlKind> MakePictureRing() { return std::make_unique<PictureRingKind>(); }

}  // namespace rtui
