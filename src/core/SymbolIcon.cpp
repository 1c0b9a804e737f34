#include "SymbolIcon.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRectF>
#include <QSet>

#include "Log.h"

namespace SymbolIcon {
namespace {

struct Glyph {
    char32_t codepoint;
    qreal rotation = 0; // degrees, for the few symbols Material draws at another angle
};

// Symbol name → Material Icons glyph (the ligature name in the comment).
const QHash<QString, Glyph> &table()
{
    static const QHash<QString, Glyph> t{
        // status and toasts
        {QStringLiteral("xmark.circle"), {0xe888}},              // highlight_off
        {QStringLiteral("xmark.circle.fill"), {0xe5c9}},         // cancel
        {QStringLiteral("xmark"), {0xe5cd}},                     // close
        {QStringLiteral("checkmark"), {0xe5ca}},                 // check
        {QStringLiteral("checkmark.circle"), {0xe92d}},          // check_circle_outline
        {QStringLiteral("checkmark.circle.fill"), {0xe86c}},     // check_circle
        {QStringLiteral("checkmark.shield"), {0xe8e8}},          // verified_user
        {QStringLiteral("exclamationmark.triangle.fill"), {0xe002}}, // warning
        {QStringLiteral("exclamationmark.circle"), {0xe001}},    // error_outline
        {QStringLiteral("info.circle"), {0xe88e}},               // info
        {QStringLiteral("questionmark.circle"), {0xe8fd}},       // help_outline
        {QStringLiteral("hand.raised"), {0xe925}},               // pan_tool
        {QStringLiteral("minus.circle"), {0xe15d}},              // remove_circle_outline
        {QStringLiteral("ellipsis.circle"), {0xe5d3}},           // more_horiz
        // actions and capture
        {QStringLiteral("camera.viewfinder"), {0xe3b5}},         // center_focus_weak
        {QStringLiteral("crop"), {0xe3be}},                      // crop
        {QStringLiteral("rectangle.split.2x1"), {0xe949}},       // vertical_split
        {QStringLiteral("drop"), {0xe91c}},                      // opacity
        {QStringLiteral("drop.fill"), {0xe798}},                 // water_drop
        {QStringLiteral("text.viewfinder"), {0xe5fa}},           // document_scanner
        {QStringLiteral("scroll"), {0xef6e}},                    // receipt_long
        {QStringLiteral("timer"), {0xe425}},                     // timer
        {QStringLiteral("record.circle"), {0xe837}},             // radio_button_checked
        {QStringLiteral("record.circle.fill"), {0xe061}},        // fiber_manual_record
        {QStringLiteral("eyedropper"), {0xe3b8}},                // colorize
        {QStringLiteral("ruler"), {0xe41c}},                     // straighten
        {QStringLiteral("character.bubble"), {0xe8e2}},          // translate
        {QStringLiteral("pin"), {0xf10d}},                       // push_pin
        {QStringLiteral("pin.fill"), {0xf10d}},                  // push_pin
        {QStringLiteral("clock.arrow.circlepath"), {0xe889}},    // history
        {QStringLiteral("square.and.arrow.down"), {0xf090}},     // download
        {QStringLiteral("square.and.arrow.up"), {0xe80d}},       // share
        {QStringLiteral("doc.on.doc"), {0xe14d}},                // content_copy
        {QStringLiteral("scissors"), {0xe14e}},                  // content_cut
        {QStringLiteral("trash"), {0xe872}},                     // delete
        {QStringLiteral("plus"), {0xe145}},                      // add
        {QStringLiteral("text.cursor"), {0xe262}},               // text_fields
        {QStringLiteral("cursorarrow.slash"), {0xf1ef}},         // near_me_disabled
        {QStringLiteral("keyboard"), {0xe312}},                  // keyboard
        {QStringLiteral("play.fill"), {0xe037}},                 // play_arrow
        {QStringLiteral("pause.fill"), {0xe034}},                // pause
        {QStringLiteral("stop.fill"), {0xe047}},                 // stop
        {QStringLiteral("stop.circle"), {0xef71}},               // stop_circle
        {QStringLiteral("mic"), {0xe029}},                       // mic
        {QStringLiteral("mic.fill"), {0xe029}},                  // mic
        {QStringLiteral("speaker.wave.2"), {0xe050}},            // volume_up
        {QStringLiteral("arrow.triangle.2.circlepath"), {0xe627}}, // sync
        {QStringLiteral("arrow.clockwise"), {0xe5d5}},           // refresh
        {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), {0xe89f}}, // open_with
        {QStringLiteral("arrow.uturn.backward"), {0xe166}},      // undo
        {QStringLiteral("rotate.right"), {0xe41a}},              // rotate_right
        {QStringLiteral("chevron.down"), {0xe5cf}},              // expand_more
        {QStringLiteral("chevron.up"), {0xe5ce}},                // expand_less
        {QStringLiteral("arrow.up.forward"), {0xf1e1}},          // north_east
        {QStringLiteral("link"), {0xe157}},                      // link
        {QStringLiteral("eye"), {0xe8f4}},                       // visibility
        {QStringLiteral("eye.slash"), {0xe8f5}},                 // visibility_off
        {QStringLiteral("lock"), {0xe897}},                      // lock
        {QStringLiteral("photo"), {0xe3f4}},                     // image
        {QStringLiteral("folder"), {0xe2c7}},                    // folder
        {QStringLiteral("magnifyingglass"), {0xe8b6}},           // search
        {QStringLiteral("square.on.square"), {0xe3e0}},          // filter_none
        {QStringLiteral("pencil"), {0xe3c9}},                    // edit
        // annotation tools
        {QStringLiteral("arrow.up.right"), {0xf1e1}},            // north_east
        {QStringLiteral("line.diagonal"), {0xf108, -45}},        // horizontal_rule, turned
        {QStringLiteral("rectangle"), {0xe835}},                 // check_box_outline_blank
        {QStringLiteral("circle"), {0xe836}},                    // radio_button_unchecked
        {QStringLiteral("scribble"), {0xe155}},                  // gesture
        {QStringLiteral("highlighter"), {0xe25f}},               // highlight
        {QStringLiteral("textformat"), {0xe165}},                // text_format
        {QStringLiteral("textformat.size"), {0xe245}},           // format_size
        {QStringLiteral("checkerboard.rectangle"), {0xe3ec}},    // grid_on
        {QStringLiteral("1.circle"), {0xe400}},                  // looks_one
        {QStringLiteral("circle.lefthalf.filled"), {0xe427}},    // tonality
        {QStringLiteral("paintpalette"), {0xe40a}},              // palette
        // settings sections
        {QStringLiteral("gearshape"), {0xe8b8}},                 // settings
        {QStringLiteral("gear"), {0xe8b8}},                      // settings
        {QStringLiteral("sparkles"), {0xe65f}},                  // auto_awesome
        {QStringLiteral("star.square.on.square"), {0xe5c3}},     // apps
    };
    return t;
}

// A plain rounded square: says "some symbol" without suggesting a meaning.
constexpr char32_t neutralGlyph = 0xe3c1; // crop_din

Glyph glyphFor(const QString &symbol)
{
    const auto &t = table();
    const auto it = t.constFind(symbol);
    if (it != t.constEnd())
        return *it;
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (!reported.contains(symbol)) {
        reported.insert(symbol);
        qCWarning(lcApp).noquote() << "No icon glyph for symbol" << symbol << "- drawing a neutral one";
    }
    return {neutralGlyph};
}

bool loadFont()
{
    if (QFontDatabase::families().contains(fontFamily()))
        return true;
    // fontconfig normally lists it; load the file directly where it does not.
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    return id >= 0;
}

} // namespace

QString fontFamily() { return QStringLiteral("Material Icons"); }

bool fontAvailable()
{
    static const bool available = [] {
        const bool ok = loadFont();
        if (!ok)
            qCWarning(lcApp) << "The Material Icons font is not installed (fonts-material-design-icons-iconfont); icons will be blank";
        return ok;
    }();
    return available;
}

bool isKnown(const QString &symbol) { return table().contains(symbol); }

QStringList knownSymbols()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

char32_t codepoint(const QString &symbol) { return glyphFor(symbol).codepoint; }

void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    fontAvailable();
    const Glyph g = glyphFor(symbol);
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    QFont font(fontFamily());
    font.setPixelSize(qMax(1, qRound(side)));
    font.setStyleStrategy(QFont::NoFontMerging); // never a fallback font's glyph
    const QString text = QString::fromUcs4(&g.codepoint, 1);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.translate(rect.center());
    if (g.rotation != 0)
        painter.rotate(g.rotation);
    const QRectF box(-side / 2, -side / 2, side, side);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

QPixmap pixmap(const QString &symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(pixels, pixels);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), symbol, color);
    p.end();
    return pm;
}

QIcon icon(const QString &symbol, const QColor &color)
{
    QIcon result;
    for (int size : {16, 20, 24, 32, 48, 64})
        result.addPixmap(pixmap(symbol, size, color));
    return result;
}

} // namespace SymbolIcon
