// List boxes and rings: their items, values and the list functions.
#include "platform/ui/control_kinds.h"
#include "platform/ui/widgets/colorlist.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStringDecoder>

#include <algorithm>

namespace rtui {

namespace {

// Implements list boxes on QListWidget and rings on QComboBox, with the items and their values
// stored in the Qt widgets themselves. Inserting, counting and reading go through withList, which
// serves both kinds; deleting, clearing and the current index are for list boxes, and replacing an
// item is for rings. Insertions, deletions and selections made by the program block the widget's
// signals, so that they do not reach Firing as user events.
constexpr int kListBytesRole = Qt::UserRole;
// List box items keep their value here because UserRole holds the label's bytes. In a ring,
// UserRole is where QComboBox stores the value, so the roles are not interchangeable between the
// two.
constexpr int kItemValueRole = Qt::UserRole + 1;

QString decodeLabel(const QByteArray& bytes)
{
    // Labels are kept byte for byte; they are shown as UTF-8 when they are
    // valid UTF-8 and otherwise one character per byte.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError means something
    // only after this line.
    QString s = dec(bytes);
    // The bytes B0 43, for example, are not valid UTF-8 and are shown through Latin-1 as "°C".
    if (dec.hasError())
        s = QString::fromLatin1(bytes);
    return s;
}

// The new item has no owner yet; the caller must put it into a list, which then deletes it.
QListWidgetItem* makeListItem(const QByteArray& bytes, int value)
{
    auto* item = new QListWidgetItem(decodeLabel(bytes));
    item->setData(kListBytesRole, bytes);
    item->setData(kItemValueRole, value);
    return item;
}

// Ring items carry a number as their value.
class RingKind : public ControlKind {
public:
    bool captionAbove() const override { return true; }

    QWidget* create(Control& /*c*/, const ControlSpec& s, QWidget* area) override
    {
        ring = new QComboBox(area);
        for (const ControlSpec::Item& item : s.items)
            ring->addItem(item.label, item.value);
        return ring;
    }

    void connect(Control& c, int panel) override
    {
        // activated is emitted for the user's choice and not for setCurrentIndex, and also when
        // the same item is chosen again.
        QObject::connect(ring, &QComboBox::activated, ring, Firing(c, panel, EVENT_COMMIT));
    }

    int setValue(Control& c, const CtrlValue& v) override
    {
        const double* num = std::get_if<double>(&v);
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        for (int i = 0; i < ring->count(); ++i) {
            // Both sides are coerced to the control's type, so on an integer ring 2.4 finds the
            // item with value 2. Among duplicates the first match wins.
            if (Coerce(c.dataType, ring->itemData(i).toDouble()) == Coerce(c.dataType, *num)) {
                const QSignalBlocker block(ring);
                ring->setCurrentIndex(i);
                return 0;
            }
        }
        // Nothing matched, and the current item stays as it was.
        return UIE_INDEX_OUT_OF_RANGE;
    }
    int getValue(const Control& c, CtrlValue& v) const override
    {
        // QComboBox reports -1 when no item is current, as in an empty ring; there is no value to
        // give then.
        if (ring->currentIndex() < 0)
            return UIE_INDEX_OUT_OF_RANGE;
        v = Coerce(c.dataType, ring->currentData().toDouble());
        return 0;
    }

    QPointer<QComboBox> ring;
};

// List items carry an int value and their label's bytes as given. The list
// box itself has no value: the program reads its items and its current row.
class ListBoxKind : public ControlKind {
public:
    bool captionAbove() const override { return true; }

    QWidget* create(Control& /*c*/, const ControlSpec& /*s*/, QWidget* area) override
    {
        list = new QListWidget(area);
        // setItemDelegate does not take ownership, so the list is made the delegate's parent and
        // deletes it.
        list->setItemDelegate(new ColorListDelegate(list));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        return list;
    }

    void connect(Control& c, int panel) override
    {
        // currentRowChanged also fires when code moves the current row, which is why the functions
        // below that do so block signals first.
        QObject::connect(list, &QListWidget::currentRowChanged, list,
                         Firing(c, panel, EVENT_VAL_CHANGED));
        QObject::connect(list, &QListWidget::itemActivated, list, Firing(c, panel, EVENT_COMMIT));
    }

    QPointer<QListWidget> list;
};

// Inserting, counting and reading items take list boxes and rings alike;
// fn gets the one the control is. Runs on the UI thread (UiCall, named for
// the caller).
template <typename F>
int withList(int panel, int control, F&& fn, const char* where = __builtin_FUNCTION())
{
    return WithControl(
        panel, control,
        [&](Control& c) -> int {
            // At most one of the two is set, so fn may read a null list as "this is a ring". A
            // control of another kind leaves both null and gets UIE_BAD_CONTROL.
            QListWidget* list = nullptr;
            QComboBox* ring = nullptr;
            if (auto* l = dynamic_cast<ListBoxKind*>(c.kind.get()))
                list = l->list;
            else if (auto* r = dynamic_cast<RingKind*>(c.kind.get()))
                ring = r->ring;
            if (list == nullptr && ring == nullptr)
                return UIE_BAD_CONTROL;
            return fn(list, ring);
        },
        where);
}

int countOf(QListWidget* list, QComboBox* ring)
{
    return list != nullptr ? list->count() : ring->count();
}

}  // namespace

std::unique_ptr<ControlKind> MakeRing() { return std::make_unique<RingKind>(); }
std::unique_ptr<ControlKind> MakeListBox() { return std::make_unique<ListBoxKind>(); }

int ListRowOf(const Control& c)
{
    if (auto* l = dynamic_cast<const ListBoxKind*>(c.kind.get()))
        return l->list->currentRow();
    // The same -1 that currentRow gives for a list box without a current row.
    return -1;
}

}  // namespace rtui

using namespace rtui;

int InsertListItem(int panel, int control, int index, std::string_view label, int value)
{
    // The length is passed explicitly because a string_view need not end in a zero byte.
    const QByteArray bytes(label.data(), static_cast<qsizetype>(label.size()));
    return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
        const int n = countOf(list, ring);
        // With three items, -1 and 3 both append, while 4 is refused.
        const int at = index < 0 ? n : index;
        if (at > n)
            return UIE_INDEX_OUT_OF_RANGE;
        if (list != nullptr) {
            const QSignalBlocker block(list);
            list->insertItem(at, makeListItem(bytes, value));
        } else {
            const QSignalBlocker block(ring);
            ring->insertItem(at, QString::fromUtf8(bytes), value);
        }
        return 0;
    });
}

int GetNumListItems(int panel, int control, int& count)
{
    return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
        count = countOf(list, ring);
        return 0;
    });
}

int GetLabelFromIndex(int panel, int control, int index, std::string& label)
{
    return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
        if (index < 0 || index >= countOf(list, ring))
            return UIE_INDEX_OUT_OF_RANGE;
        // A list box returns the stored bytes, even where the shown text came from the Latin-1
        // fallback; a ring has only its text, which is encoded again.
        const QByteArray b = list != nullptr ? list->item(index)->data(kListBytesRole).toByteArray()
                                             : ring->itemText(index).toUtf8();
        label.assign(b.constData(), static_cast<size_t>(b.size()));
        return 0;
    });
}

int GetValueFromIndex(int panel, int control, int index, int& value)
{
    return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
        if (index < 0 || index >= countOf(list, ring))
            return UIE_INDEX_OUT_OF_RANGE;
        // The ring's number is cut towards zero, so 2.7 is returned as 2.
        value = list != nullptr ? list->item(index)->data(kItemValueRole).toInt()
                                : static_cast<int>(ring->itemData(index).toDouble());
        return 0;
    });
}

int DeleteListItem(int panel, int control, int index, int count)
{
    return WithKind<ListBoxKind>(panel, control, [&](ListBoxKind& k) -> int {
        QListWidget& list = *k.list;
        if (index < 0 || index >= list.count())
            return UIE_INDEX_OUT_OF_RANGE;
        // A negative count deletes to the end, and a larger one is cut to what is there: with ten
        // items and index 7, both -1 and 5 remove three.
        const int n = count < 0 ? list.count() - index : std::min(count, list.count() - index);
        const QSignalBlocker block(&list);
        // Taking an item moves the later ones up, so the same index is taken every time. takeItem
        // also gives up ownership, hence the delete.
        for (int j = 0; j < n; ++j)
            delete list.takeItem(index);
        return 0;
    });
}

int GetCtrlIndex(int panel, int control, int& index)
{
    return WithKind<ListBoxKind>(panel, control, [&](ListBoxKind& k) -> int {
        // A non-empty list always has a current item, the first one until
        // another is chosen.
        index = k.list->count() == 0 ? -1 : std::max(k.list->currentRow(), 0);
        return 0;
    });
}

int SetCtrlIndex(int panel, int control, int index)
{
    return WithKind<ListBoxKind>(panel, control, [&](ListBoxKind& k) -> int {
        if (index < 0 || index >= k.list->count())
            return UIE_INDEX_OUT_OF_RANGE;
        const QSignalBlocker block(k.list);
        k.list->setCurrentRow(index);
        // Brings the row into view even when it was already current but scrolled away.
        k.list->scrollToItem(k.list->item(index));
        return 0;
    });
}

int ClearListCtrl(int panel, int control)
{
    return WithKind<ListBoxKind>(panel, control, [](ListBoxKind& k) -> int {
        // Clearing takes the current row away, which would otherwise be reported as
        // EVENT_VAL_CHANGED.
        const QSignalBlocker block(k.list);
        k.list->clear();
        return 0;
    });
}

int ReplaceListItem(int panel, int control, int index, std::string_view label, int value)
{
    return WithKind<RingKind>(panel, control, [&](RingKind& k) -> int {
        if (index < 0 || index >= k.ring->count())
            return UIE_INDEX_OUT_OF_RANGE;
        // Changing the item in place keeps its position and the ring's current index, which
        // removing and inserting it again could shift.
        k.ring->setItemText(index, FromUtf8(label));
        k.ring->setItemData(index, value);
        return 0;
    });
}
