/*
 * Builds the two form sections that edit one template and keeps them in step with the stored
 * record: a preview section headed by the template's name, then a section of controls. Every
 * control handler passes a small change to edit(), which applies it to the manager's stored record
 * with the same id; the handler does not touch m_template. Shown values come back through
 * setTemplate(), which copies the record and runs sync(). sync() pushes each field into its
 * widget, blocking signals or skipping values that are already shown. The field chips are rebuilt
 * from the settings' custom fields whenever the list of choices changes, and rechecked from the
 * template's enabled fields on every sync.
 */
#include "settings/TemplateEditorSections.h"

#include "core/HorizontalSpace.h"
#include "core/SettingsManager.h"
#include "decor/LogoImage.h"
#include "decor/TemplateBackgroundPaint.h"
#include "decor/TemplateManager.h"
#include "settings/DecorPageParts.h"
#include "settings/FlowLayout.h"
#include "settings/LogoImport.h"
#include "settings/SettingsForm.h"
#include "settings/TemplateCanvasPreview.h"
#include "ui/SettingLabel.h"
#include "ui/Shapes.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSegmented.h"
#include "ui/ThemeSlider.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// The names are kept in one function-local static, so templateFieldChoices can both start its list
// with them and test each custom name against them.
const QStringList &builtinFieldNames()
{
    static const QStringList names{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("用户名"),
                                   QStringLiteral("设备名称")};
    return names;
}

// A 26-point tile of a background preset with the accent ring when chosen.
class BackgroundSwatch : public QPushButton {
public:
    // The button is the 26-point tile plus 4 points on each side: the ring is drawn 3 points
    // outside the tile with a 2-point pen and needs that margin. The index counts from 0, but the
    // accessible name counts from 1, so index 0 reads "背景 1".
    BackgroundSwatch(TemplateBackground background, int index) : m_background(std::move(background))
    {
        setCheckable(true);
        setFixedSize(26 + 2 * 4, 26 + 2 * 4);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("背景 %1").arg(index + 1));
    }
    const TemplateBackground &background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The appearance is resolved on each paint, so the tile and its hairline follow the
        // widget's current light or dark appearance.
        const Appearance appearance = effectiveAppearance(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(4, 4, 26, 26);
        const QPainterPath shape = continuousRoundedRect(tile, 5);
        // save and restore limit the clip to the background fill, so the hairline and the ring,
        // which lies outside the tile, are not cut off.
        p.save();
        p.setClipPath(shape);
        drawTemplateBackground(p, m_background, tile, appearance);
        p.restore();
        strokeInside(p, tile, 5, SystemStyle::separator(appearance));
        // The ring's rectangle is the tile grown by 3 points on each side, which is 32 by 32
        // inside the 34 by 34 button; its radius of 7 follows the tile's radius of 5 at that
        // distance.
        if (isChecked())
            strokeInside(p, tile.adjusted(-3, -3, 3, 3), 7, SystemStyle::accent(), 2);
    }

private:
    TemplateBackground m_background;
};

// The buffer is 22 points times the ratio, so a ratio of 2 gives 44 by 44 pixels; it starts
// transparent so the corners outside the rounded clip stay empty.
QPixmap logoThumbnailPixmap(const QImage &logo, double ratio)
{
    QPixmap pixmap(QSize(22, 22) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, 22, 22);
    p.setClipPath(continuousRoundedRect(square, 4));
    // Expanding fills the whole square and overflows on the longer side; centring on 11,11 lets
    // the clip cut the overflow evenly. For example, a 200 by 100 logo becomes 44 by 22 and is
    // drawn from x = -11, so its middle 22 points show.
    const QSizeF fitted = QSizeF(logo.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF(11 - fitted.width() / 2, 11 - fitted.height() / 2), fitted), logo);
    return pixmap;
}

// Puts the widgets in one row with no margins. With `trailing`, the stretch comes before the
// widgets and pushes them to the right edge. The box has no parent until the caller adds it to a
// row.
QWidget *hbox(std::initializer_list<QWidget *> widgets, int spacing, bool trailing = false)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (trailing)
        layout->addStretch(1);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

} // namespace

// For example, custom fields named " 项目 ", "日期" and "" give the four built-in names followed by
// "项目". The second is dropped as a built-in name and the third as empty.
QStringList templateFieldChoices(const QList<CustomField> &customFields)
{
    QStringList choices = builtinFieldNames();
    for (const CustomField &field : customFields) {
        const QString name = trimHorizontal(field.name);
        if (!name.isEmpty() && !builtinFieldNames().contains(name))
            choices << name;
    }
    return choices;
}

// sync() compares these presets by value with the template's background. A background equal to a
// preset checks that swatch; any other background checks none.
const QList<TemplateBackground> &templateBackgroundPresets()
{
    static const QList<TemplateBackground> presets{
        TemplateBackground::gradient(QStringLiteral("#1B1D2C"), QStringLiteral("#2B2741")),
        TemplateBackground::gradient(QStringLiteral("#2B2741"), QStringLiteral("#423A6A")),
        TemplateBackground::solid(QStringLiteral("#232532")),
        TemplateBackground::gradient(QStringLiteral("#F3F5FE"), QStringLiteral("#CFD3E5")),
    };
    return presets;
}

TemplateEditorSections::TemplateEditorSections(TemplateManager &manager, SettingsManager &settings,
                                               const DecorPageDialogs &dialogs, SettingsForm *form,
                                               const TemplateModel &templ,
                                               std::function<void(const TemplateModel &)> requestDelete,
                                               QObject *parent)
    : QObject(parent), m_manager(manager), m_settings(settings), m_dialogs(dialogs), m_template(templ),
      m_requestDelete(std::move(requestDelete))
{
    // The title starts with empty brackets; sync() writes the template's name into them.
    auto *previewSection = form->addSection(QStringLiteral("编辑「」"));
    // The header is the first QLabel that is a direct child of the section. If there is none,
    // m_header stays null and sync() skips it.
    m_header = previewSection->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    if (m_header)
        m_header->setTextFormat(Qt::PlainText); // it holds the template's name
    m_preview = new TemplateCanvasPreview(templ);
    previewSection->addWideRow(m_preview);
    removeRowInsets(previewSection);

    auto *controls = form->addSection();
    m_name = new QLineEdit;
    m_name->setAccessibleName(QStringLiteral("名称"));
    m_name->setMinimumWidth(220);
    controls->addRow(new QLabel(QStringLiteral("名称")), m_name);

    auto *swatches = new QWidget;
    auto *swatchLayout = new QHBoxLayout(swatches);
    swatchLayout->setContentsMargins(0, 0, 0, 0);
    // The tiles are 8 points apart; each button keeps 4 of them for its ring.
    swatchLayout->setSpacing(8 - 2 * 4);
    // Each lambda captures its own copy of the preset by value, so each swatch still writes its
    // own preset after the loop has ended.
    for (qsizetype i = 0; i < templateBackgroundPresets().size(); ++i) {
        auto *swatch = new BackgroundSwatch(templateBackgroundPresets().at(i), int(i));
        const TemplateBackground preset = templateBackgroundPresets().at(i);
        connect(swatch, &QPushButton::clicked, this, [this, preset] {
            edit([&preset](TemplateModel &t) { t.background = preset; });
            sync(); // a click unchecks a checked button; show the stored state again
        });
        swatchLayout->addWidget(swatch);
        m_swatches << swatch;
    }
    controls->addRow(new QLabel(QStringLiteral("背景")), swatches);

    m_logoThumb = new QLabel;
    m_logoThumb->setFixedSize(22, 22);
    m_logoThumb->setAccessibleName(QStringLiteral("Logo 缩略图"));
    m_chooseLogo = new QPushButton;
    m_removeLogo = new QPushButton(QStringLiteral("移除"));
    m_removeLogo->setAccessibleName(QStringLiteral("移除"));
    controls->addRow(new QLabel(QStringLiteral("Logo")), hbox({m_logoThumb, m_chooseLogo, m_removeLogo}, 8));
    connect(m_chooseLogo, &QPushButton::clicked, this, &TemplateEditorSections::importLogo);
    connect(m_removeLogo, &QPushButton::clicked, this, &TemplateEditorSections::removeLogo);

    // Each option carries the enum as an int in a QVariant. The handler converts it back with
    // TemplateTextStyle(value.toInt()), so the values here and that cast must use the same
    // encoding.
    m_textStyle = new ThemeSegmented(
        {{QVariant::fromValue(int(TemplateTextStyle::automatic)), title(TemplateTextStyle::automatic)},
         {QVariant::fromValue(int(TemplateTextStyle::light)), title(TemplateTextStyle::light)},
         {QVariant::fromValue(int(TemplateTextStyle::dark)), title(TemplateTextStyle::dark)}},
        QVariant::fromValue(int(templ.textStyle)), 12, true);
    m_textStyle->setAccessibleName(QStringLiteral("文字颜色"));
    controls->addRow(new QLabel(QStringLiteral("文字颜色")), m_textStyle);
    connect(m_textStyle, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        const auto style = TemplateTextStyle(value.toInt());
        edit([style](TemplateModel &t) { t.textStyle = style; });
    });

    // Padding ranges from 0 to 60 points. Its label, 44 points wide, is filled in by sync()
    // through pointsText.
    m_padding = new ThemeSlider(templ.padding, 0, 60);
    m_padding->setAccessibleName(QStringLiteral("内边距"));
    m_paddingLabel = new QLabel;
    controls->addRow(new QLabel(QStringLiteral("内边距")), sliderWithLabel(m_padding, m_paddingLabel, 44));
    connect(m_padding, &ThemeSlider::valueChanged, this, [this](double value) {
        edit([value](TemplateModel &t) { t.padding = value; });
    });

    // The slider starts at 8, the same radius sync() shows for a template without a border.
    m_corner = new ThemeSlider(8, 0, 24);
    m_corner->setAccessibleName(QStringLiteral("截图圆角"));
    m_cornerLabel = new QLabel;
    controls->addRow(new QLabel(QStringLiteral("截图圆角")), sliderWithLabel(m_corner, m_cornerLabel, 44));
    connect(m_corner, &ThemeSlider::valueChanged, this, [this](double value) {
        edit([value](TemplateModel &t) {
            // Without a border the radius still needs one to live in: an invisible one.
            TemplateBorder border = t.border.value_or(TemplateBorder{0, 0, QStringLiteral("#E0E0E0")});
            border.cornerRadius = value;
            t.border = border;
        });
    });

    // Switching on always writes the same fixed shadow, so switching off and on again loses any
    // other shadow values the record held.
    m_shadow = makeSwitch(QStringLiteral("阴影"), false);
    controls->addRow(new QLabel(QStringLiteral("阴影")), m_shadow);
    connect(m_shadow, &QCheckBox::toggled, this, [this](bool on) {
        edit([on](TemplateModel &t) {
            if (on)
                t.shadow = TemplateShadow{24, 0.25, 8};
            else
                t.shadow.reset();
        });
    });

    m_border = makeSwitch(QStringLiteral("边框"), false);
    controls->addRow(new QLabel(QStringLiteral("边框")), m_border);
    // Only the width changes here, to 1 or 0; the radius and colour of an existing border are
    // kept. sync() shows the switch as on only when the width is above 0, so a zero-width border
    // that exists only to hold a radius reads as off.
    connect(m_border, &QCheckBox::toggled, this, [this](bool on) {
        edit([on](TemplateModel &t) {
            TemplateBorder border = t.border.value_or(TemplateBorder{0, 12, QStringLiteral("#E0E0E0")});
            border.width = on ? 1 : 0;
            t.border = border;
        });
    });

    m_chrome = makeSwitch(QStringLiteral("页眉页脚"), true);
    controls->addRow(new SettingLabel(QStringLiteral("页眉页脚"), QStringLiteral("关闭即为纯美化背景（无标题与动态字段）")),
                     m_chrome);
    connect(m_chrome, &QCheckBox::toggled, this, [this](bool on) {
        edit([on](TemplateModel &t) { t.showsChrome = on; });
    });

    // Height-for-width lets the FlowLayout wrap the chips into as many rows as the 360-point
    // maximum width needs.
    m_chipHost = new QWidget;
    m_chipHost->setMaximumWidth(360);
    QSizePolicy chipPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    chipPolicy.setHeightForWidth(true);
    m_chipHost->setSizePolicy(chipPolicy);
    m_chipLayout = new FlowLayout(6, m_chipHost);
    // A chip that is on must read as on: the accent fill, as toggles elsewhere in the app.
    const QColor accent = SystemStyle::accent();
    const QColor hairline = SystemStyle::separator(systemAppearance());
    // The colours are read once, while the form is built: the accent and the separator colour of
    // the system appearance. Checked chips get the accent fill with white text.
    m_chipHost->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 6px; padding: 2px 8px; background: transparent; }"
                       "QPushButton:checked { background: %2; border-color: %2; color: white; }")
            .arg(hairline.name(QColor::HexArgb), accent.name()));
    controls->addRow(new SettingLabel(QStringLiteral("动态字段"), QStringLiteral("页脚显示已启用的字段")), m_chipHost);

    m_duplicate = new QPushButton(QStringLiteral("复制"));
    m_duplicate->setAccessibleName(QStringLiteral("复制"));
    m_delete = new QPushButton(QStringLiteral("删除"));
    m_delete->setAccessibleName(QStringLiteral("删除"));
    // Only the button's text colour is changed, through its palette, to the red of the system
    // appearance.
    QPalette danger = m_delete->palette();
    danger.setColor(QPalette::ButtonText, SystemStyle::red(systemAppearance()));
    m_delete->setPalette(danger);
    controls->addWideRow(hbox({m_duplicate, m_delete}, 8, true));
    connect(m_duplicate, &QPushButton::clicked, this, &TemplateEditorSections::duplicateTemplate);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // Through the page, which asks first; after the click, as the answer rebuilds this form.
        const TemplateModel shown = m_template;
        // The queued lambda runs in this object's context. If the form is destroyed before the
        // event is delivered, Qt discards the call.
        QMetaObject::invokeMethod(
            this, [this, shown] { if (m_requestDelete) m_requestDelete(shown); }, Qt::QueuedConnection);
    });

    // textEdited fires only for user input and not for setText, so showing a stored name in sync()
    // never turns into an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&text](TemplateModel &t) { t.name = text; });
    });
    // A change to the settings can add, rename or remove custom fields, which changes the chip
    // list.
    connect(&m_settings, &SettingsManager::changed, this, [this] {
        syncChips();
        // The footer and the texts resolve the custom fields: a field renamed,
        // changed or deleted shows at once, as it will in the output.
        m_preview->refresh();
    });
    // Fills every widget from the template passed in, including the header, chips and logo
    // thumbnail.
    sync();
}

void TemplateEditorSections::setTemplate(const TemplateModel &templ)
{
    m_template = templ;
    sync();
}

// The change is applied to the record found by m_template.id in the manager's list, not to
// m_template. The form shows the result only after the next setTemplate().
void TemplateEditorSections::edit(const std::function<void(TemplateModel &)> &change)
{
    editStoredRecord(m_manager, m_manager.templates(), m_template.id, change);
}

void TemplateEditorSections::sync()
{
    const TemplateModel &t = m_template;
    const QString header = QStringLiteral("编辑「") + t.name + QStringLiteral("」");
    if (m_header) {
        m_header->setText(header);
        m_header->setAccessibleName(header);
    }
    m_preview->setTemplate(t);
    // Each keystroke's edit comes back through setTemplate(). Setting unchanged text would reset
    // the cursor while the user types.
    if (m_name->text() != t.name)
        m_name->setText(t.name);
    for (QPushButton *button : std::as_const(m_swatches)) {
        // The cast holds because m_swatches is filled only with BackgroundSwatch objects.
        const bool selected = static_cast<BackgroundSwatch *>(button)->background() == t.background;
        if (button->isChecked() != selected) {
            const QSignalBlocker block(button);
            button->setChecked(selected);
        }
        // The repaint is needed even when the check state did not change, because the ring is
        // drawn from isChecked() in paintEvent.
        button->update();
    }

    // The thumbnail shows only when the file loads. The remove button and the "更换…" label depend
    // on the path alone, so a path that fails to load still offers removal.
    const std::optional<QImage> logo = t.logoPath ? loadLogoImage(*t.logoPath) : std::nullopt;
    m_logoThumb->setVisible(logo.has_value());
    if (logo)
        m_logoThumb->setPixmap(logoThumbnailPixmap(*logo, m_logoThumb->devicePixelRatioF()));
    const QString choose = t.logoPath ? QStringLiteral("更换…") : QStringLiteral("选择图片…");
    m_chooseLogo->setText(choose);
    m_chooseLogo->setAccessibleName(choose);
    m_removeLogo->setVisible(t.logoPath.has_value());

    m_textStyle->setSelection(QVariant::fromValue(int(t.textStyle)));
    if (m_padding->value() != t.padding)
        m_padding->setValue(t.padding);
    m_paddingLabel->setText(pointsText(t.padding));
    // Without a border, 8 is shown, matching the slider's starting value.
    const double corner = t.border ? t.border->cornerRadius : 8;
    if (m_corner->value() != corner)
        m_corner->setValue(corner);
    m_cornerLabel->setText(pointsText(corner));
    // Each switch is set under a QSignalBlocker, so its toggled handler does not write the value
    // back.
    for (auto [box, on] : {std::pair{m_shadow, t.shadow.has_value()},
                           std::pair{m_border, t.border.has_value() && t.border->width > 0},
                           std::pair{m_chrome, t.showsChrome}}) {
        if (box->isChecked() != on) {
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    }
    syncChips();
}

QStringList TemplateEditorSections::fieldChoices() const
{
    return templateFieldChoices(m_settings.settings().customFields);
}

void TemplateEditorSections::syncChips()
{
    const QStringList choices = fieldChoices();
    // Chips are rebuilt only when the names or their order change; otherwise the existing chips
    // are only rechecked below. The old chips are hidden and removed from the layout at once, and
    // deleted later, because this can run from within a signal handler.
    if (choices != m_chipNames) {
        for (QPushButton *chip : std::as_const(m_chips)) {
            m_chipLayout->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
        m_chips.clear();
        m_chipNames = choices;
        for (const QString &name : choices) {
            const QString label = QStringLiteral("{{") + name + QStringLiteral("}}");
            // Shown verbatim: a button reads "&" as the mark of a mnemonic.
            auto *chip = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), m_chipHost);
            chip->setCheckable(true);
            chip->setAccessibleName(label);
            chip->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
            // The name is captured by value. Duplicate custom names give two chips that switch the
            // same entry, and the loop below checks both of them from enabledFields.
            connect(chip, &QPushButton::toggled, this, [this, name](bool on) { setField(name, on); });
            m_chipLayout->addWidget(chip);
            m_chips << chip;
        }
        m_chipHost->updateGeometry();
    }
    // Index i matches between m_chips and m_chipNames because both were filled in the same loop.
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const bool on = m_template.enabledFields.contains(m_chipNames.at(i));
        if (m_chips.at(i)->isChecked() != on) {
            const QSignalBlocker block(m_chips.at(i));
            m_chips.at(i)->setChecked(on);
        }
    }
}

// Enabling appends the name once, so the order of the list is the order in which fields were
// switched on. Disabling removes every copy of the name.
void TemplateEditorSections::setField(const QString &name, bool enabled)
{
    edit([&name, enabled](TemplateModel &t) {
        if (enabled) {
            if (!t.enabledFields.contains(name))
                t.enabledFields.append(name);
        } else {
            t.enabledFields.removeAll(name);
        }
    });
}

// Nothing changes when there is no dialog hook, when the user cancels, or when the import fails.
// Otherwise the template stores the path of the imported copy, not the path the user chose.
void TemplateEditorSections::importLogo()
{
    if (!m_dialogs.chooseImageFile)
        return;
    const std::optional<QString> chosen = m_dialogs.chooseImageFile(m_name->window());
    if (!chosen)
        return;
    const auto copied = importLogoFile(*chosen);
    if (!copied)
        return; // logged by the import; the template stays as it was
    const QString path = *copied;
    edit([&path](TemplateModel &t) { t.logoPath = path; });
}

void TemplateEditorSections::removeLogo()
{
    // The copy stays in the Logos folder: another template may use it.
    edit([](TemplateModel &t) { t.logoPath.reset(); });
}

// The copy is made from the stored record, gets a new id and " 副本" appended to its name, and is
// added to the manager. If the id is no longer stored, nothing is added.
void TemplateEditorSections::duplicateTemplate()
{
    for (const TemplateModel &stored : m_manager.templates()) {
        if (stored.id != m_template.id)
            continue;
        TemplateModel copy = stored;
        copy.id = QUuid::createUuid();
        copy.name = stored.name + QStringLiteral(" 副本");
        m_manager.add(copy);
        return;
    }
}
