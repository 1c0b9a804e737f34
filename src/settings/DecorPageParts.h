#pragma once
// Small pieces the template and watermark pages share: value labels of the
// sliders, controls that show only while the pointer is over their row, and
// the edit step that reads the current record before changing one field.
#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QPainter;
class QWidget;
class ThemeSlider;

// "12 px" for 12.9: whole points, towards zero.
QString pointsText(double value);

// A slider 180 points wide and its value label (`labelWidth` wide, trailing,
// fixed-width digits, secondary), 10 points apart.
QWidget *sliderWithLabel(ThemeSlider *slider, QLabel *label, int labelWidth);

// The checkerboard behind both previews, clipped to a rounded rectangle of
// radius 8. Kept as an image: drawing it square by square through the
// rounded clip cost more than the preview itself on every frame of a drag.
class RoundedCheckerboard {
public:
    // Fills `widget`'s rectangle.
    void draw(QPainter &p, const QWidget *widget);

private:
    QImage m_image;
    int m_appearance = -1;
};

// A flat "plus" button that adds an item ("新建模板", "添加字段", ...).
QPushButton *addItemButton(const QString &text);
// A value shown in the secondary text colour, as plain text.
QLabel *secondaryLabel(const QString &text, const QString &accessibleName);

// The preview sections: their one row fills the section's box edge to edge,
// with no row insets.
class SettingsFormSection;
void removeRowInsets(SettingsFormSection *section);

// Hidden controls keep their room, so the row does not jump when they show.
void keepRoomWhenHidden(QWidget *widget);

// Every edit starts from the manager's current record of that id (a second
// change before the page redraws must not undo the first), changes one field
// and hands the whole record back. An id no longer stored changes nothing.
// The file follows within 250 ms (a drag would otherwise wait on a disk sync
// per step); the pages write what is pending when they are hidden or go.
template <typename Record, typename Manager>
bool editStoredRecord(Manager &manager, const QList<Record> &records, const QUuid &id,
                      const std::function<void(Record &)> &change)
{
    for (const Record &stored : records) {
        if (stored.id != id)
            continue;
        Record copy = stored;
        change(copy);
        manager.updateDeferringSave(copy);
        return true;
    }
    return false;
}
