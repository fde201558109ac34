// The picture ring: one of a list of pictures, chosen by index.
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

    int setValue(Control& /*c*/, const CtrlValue& v) override
    {
        const double* num = std::get_if<double>(&v);
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        ring->setIndex(static_cast<int>(Coerce(VAL_INTEGER, *num)));
        return 0;
    }
    int getValue(const Control& /*c*/, CtrlValue& v) const override
    {
        v = static_cast<double>(ring->index());
        return 0;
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
