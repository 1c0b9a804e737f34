#include "Hotkey.h"

#include <QHash>

#include "JsonCoding.h"
#include "KeyDisplay.h"

namespace {

struct ActionInfo {
    HotkeyAction action;
    const char *raw;
    const char *title;
    const char *subtitle;
    const char *icon;
};

const ActionInfo actionInfos[] = {
    {HotkeyAction::capture, "capture", "区域截图", "基础截图 · 无模板", "crop"},
    {HotkeyAction::captureWithTemplate, "captureWithTemplate", "模板截图", "自动套用默认模板", "rectangle.split.2x1"},
    {HotkeyAction::captureWithWatermark, "captureWithWatermark", "水印截图", "自动添加默认水印", "drop"},
    {HotkeyAction::captureWithAI, "captureWithAI", "OCR 截图", "框选后自动识别 · 机翻 / AI 翻译 / 复制", "text.viewfinder"},
    {HotkeyAction::scrollingCapture, "scrollingCapture", "滚动长截图", "框选后自动滚动，拼接整页长图", "scroll"},
    {HotkeyAction::delayedCapture, "delayedCapture", "延时截图",
     "倒计时后自动截取整屏并打开工具栏 · 秒数在 设置 > 截图 调整", "timer"},
    {HotkeyAction::recordArea, "recordArea", "录制 GIF / 视频",
     "框选区域录制 MP4/GIF · 系统声免驱动 · 点击波纹（MP4 另支持按键浮窗）", "record.circle"},
    {HotkeyAction::colorPicker, "colorPicker", "取色器", "屏幕放大镜取色 · 点击复制 Hex", "eyedropper"},
    {HotkeyAction::ruler, "ruler", "屏幕测距", "悬停吸附色块量宽高 · 拖拽自由测量像素距离", "ruler"},
    {HotkeyAction::translateSelection, "translateSelection", "划词翻译",
     "提取当前选中的文字并按机翻引擎翻译 · 不占用剪贴板", "character.bubble"},
    {HotkeyAction::pinClipboard, "pinClipboard", "贴图", "钉出剪贴板图片 · Pin", "pin"},
    {HotkeyAction::history, "history", "历史记录", "打开设置中心的历史记录页", "clock.arrow.circlepath"},
};

const ActionInfo &info(HotkeyAction action)
{
    return actionInfos[static_cast<int>(action)];
}

// One row per key the app knows: the stored (ANSI Mac) virtual key code, the
// Qt key a key event reports, and the X keysym the grab needs.
struct KeyRow {
    quint32 keyCode;
    int qtKey;
    quint32 keysym;
};

const KeyRow keyRows[] = {
    {0, Qt::Key_A, 0x61}, {11, Qt::Key_B, 0x62}, {8, Qt::Key_C, 0x63}, {2, Qt::Key_D, 0x64},
    {14, Qt::Key_E, 0x65}, {3, Qt::Key_F, 0x66}, {5, Qt::Key_G, 0x67}, {4, Qt::Key_H, 0x68},
    {34, Qt::Key_I, 0x69}, {38, Qt::Key_J, 0x6a}, {40, Qt::Key_K, 0x6b}, {37, Qt::Key_L, 0x6c},
    {46, Qt::Key_M, 0x6d}, {45, Qt::Key_N, 0x6e}, {31, Qt::Key_O, 0x6f}, {35, Qt::Key_P, 0x70},
    {12, Qt::Key_Q, 0x71}, {15, Qt::Key_R, 0x72}, {1, Qt::Key_S, 0x73}, {17, Qt::Key_T, 0x74},
    {32, Qt::Key_U, 0x75}, {9, Qt::Key_V, 0x76}, {13, Qt::Key_W, 0x77}, {7, Qt::Key_X, 0x78},
    {16, Qt::Key_Y, 0x79}, {6, Qt::Key_Z, 0x7a},
    {29, Qt::Key_0, 0x30}, {18, Qt::Key_1, 0x31}, {19, Qt::Key_2, 0x32}, {20, Qt::Key_3, 0x33},
    {21, Qt::Key_4, 0x34}, {23, Qt::Key_5, 0x35}, {22, Qt::Key_6, 0x36}, {26, Qt::Key_7, 0x37},
    {28, Qt::Key_8, 0x38}, {25, Qt::Key_9, 0x39},
    {49, Qt::Key_Space, 0x20}, {36, Qt::Key_Return, 0xff0d}, {53, Qt::Key_Escape, 0xff1b},
    {48, Qt::Key_Tab, 0xff09}, {51, Qt::Key_Backspace, 0xff08}, {117, Qt::Key_Delete, 0xffff},
    {76, Qt::Key_Enter, 0xff8d},
    {115, Qt::Key_Home, 0xff50}, {119, Qt::Key_End, 0xff57}, {116, Qt::Key_PageUp, 0xff55},
    {121, Qt::Key_PageDown, 0xff56}, {123, Qt::Key_Left, 0xff51}, {124, Qt::Key_Right, 0xff53},
    {125, Qt::Key_Down, 0xff54}, {126, Qt::Key_Up, 0xff52},
    {27, Qt::Key_Minus, 0x2d}, {24, Qt::Key_Equal, 0x3d}, {33, Qt::Key_BracketLeft, 0x5b},
    {30, Qt::Key_BracketRight, 0x5d}, {39, Qt::Key_Apostrophe, 0x27}, {41, Qt::Key_Semicolon, 0x3b},
    {42, Qt::Key_Backslash, 0x5c}, {43, Qt::Key_Comma, 0x2c}, {44, Qt::Key_Slash, 0x2f},
    {47, Qt::Key_Period, 0x2e}, {50, Qt::Key_QuoteLeft, 0x60},
    {122, Qt::Key_F1, 0xffbe}, {120, Qt::Key_F2, 0xffbf}, {99, Qt::Key_F3, 0xffc0}, {118, Qt::Key_F4, 0xffc1},
    {96, Qt::Key_F5, 0xffc2}, {97, Qt::Key_F6, 0xffc3}, {98, Qt::Key_F7, 0xffc4}, {100, Qt::Key_F8, 0xffc5},
    {101, Qt::Key_F9, 0xffc6}, {109, Qt::Key_F10, 0xffc7}, {103, Qt::Key_F11, 0xffc8}, {111, Qt::Key_F12, 0xffc9},
    // F13 sits where Print Screen is on a full-size keyboard; on X11 the key is Print.
    {105, Qt::Key_Print, 0xff61}, {107, Qt::Key_F14, 0xffcb}, {113, Qt::Key_F15, 0xffcc},
};

const KeyRow *rowForKeyCode(quint32 keyCode)
{
    for (const KeyRow &row : keyRows)
        if (row.keyCode == keyCode)
            return &row;
    return nullptr;
}

} // namespace

QString rawValue(HotkeyAction action) { return QString::fromLatin1(info(action).raw); }

std::optional<HotkeyAction> hotkeyActionFromRaw(const QString &raw)
{
    for (const ActionInfo &i : actionInfos)
        if (raw == QLatin1String(i.raw))
            return i.action;
    return std::nullopt;
}

const QList<HotkeyAction> &allHotkeyActions()
{
    static const QList<HotkeyAction> all = [] {
        QList<HotkeyAction> list;
        for (const ActionInfo &i : actionInfos)
            list.append(i.action);
        return list;
    }();
    return all;
}

QString title(HotkeyAction action) { return QString::fromUtf8(info(action).title); }
QString subtitle(HotkeyAction action) { return QString::fromUtf8(info(action).subtitle); }
QString icon(HotkeyAction action) { return QString::fromLatin1(info(action).icon); }

QString Hotkey::displayString() const
{
    if (isCleared())
        return QStringLiteral("未设置");
    return displayParts().join(QLatin1Char('+'));
}

QStringList Hotkey::displayParts() const
{
    const auto &names = keyNames();
    const auto it = names.constFind(keyCode);
    return KeyDisplay::parts(qtModifiersFrom(carbonModifiers),
                             it != names.constEnd() ? *it : QStringLiteral("key%1").arg(keyCode));
}

quint32 Hotkey::carbonModifiersFrom(Qt::KeyboardModifiers modifiers)
{
    quint32 bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= controlKey;
    if (modifiers & Qt::AltModifier)
        bits |= optionKey;
    if (modifiers & Qt::ShiftModifier)
        bits |= shiftKey;
    if (modifiers & Qt::MetaModifier)
        bits |= cmdKey;
    return bits;
}

Qt::KeyboardModifiers Hotkey::qtModifiersFrom(quint32 carbon)
{
    Qt::KeyboardModifiers m;
    if (carbon & controlKey)
        m |= Qt::ControlModifier;
    if (carbon & optionKey)
        m |= Qt::AltModifier;
    if (carbon & shiftKey)
        m |= Qt::ShiftModifier;
    if (carbon & cmdKey)
        m |= Qt::MetaModifier;
    return m;
}

const QMap<quint32, QString> &Hotkey::keyNames()
{
    static const QMap<quint32, QString> names = [] {
        QMap<quint32, QString> m;
        const char *letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const quint32 letterCodes[] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46,
                                       45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
        for (int i = 0; i < 26; ++i)
            m.insert(letterCodes[i], QString(QLatin1Char(letters[i])));
        const quint32 digitCodes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        for (int i = 0; i < 10; ++i)
            m.insert(digitCodes[i], QString::number(i));
        m.insert(49, QStringLiteral("Space"));
        m.insert(36, QStringLiteral("Enter"));
        m.insert(53, QStringLiteral("Esc"));
        return m;
    }();
    return names;
}

const QSet<Hotkey> &Hotkey::reservedSystemHotkeys()
{
    // Linux desktops bind Print, alone and with Shift, Ctrl or Alt, to their own
    // screenshot tools.
    static const QSet<Hotkey> reserved{Hotkey{105, 0}, Hotkey{105, shiftKey}, Hotkey{105, controlKey},
                                       Hotkey{105, optionKey}};
    return reserved;
}

QJsonObject Hotkey::toJson() const
{
    return QJsonObject{{QStringLiteral("keyCode"), double(keyCode)},
                       {QStringLiteral("carbonModifiers"), double(carbonModifiers)}};
}

Expected<Hotkey, JsonError> Hotkey::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return unexpected(JsonError{QString(), QStringLiteral("expected an object")});
    const QJsonObject o = value.toObject();
    Hotkey h;
    for (const auto &[key, out] : {std::pair<QString, quint32 *>{QStringLiteral("keyCode"), &h.keyCode},
                                   std::pair<QString, quint32 *>{QStringLiteral("carbonModifiers"), &h.carbonModifiers}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return unexpected(JsonError{key, QStringLiteral("missing")});
        const auto n = json::integerValue(v, 0, 0xFFFFFFFFLL);
        if (!n)
            return unexpected(JsonError{key, QStringLiteral("expected an unsigned 32-bit integer")});
        *out = quint32(*n);
    }
    return h;
}

std::optional<quint32> Hotkey::keyCodeForQtKey(int qtKey)
{
    for (const KeyRow &row : keyRows)
        if (row.qtKey == qtKey)
            return row.keyCode;
    return std::nullopt;
}

std::optional<int> Hotkey::qtKeyForKeyCode(quint32 keyCode)
{
    if (const KeyRow *row = rowForKeyCode(keyCode))
        return row->qtKey;
    return std::nullopt;
}

std::optional<quint32> Hotkey::keyCodeForX11Keysym(quint32 keysym)
{
    for (const KeyRow &row : keyRows)
        if (row.keysym == keysym)
            return row.keyCode;
    return std::nullopt;
}

std::optional<quint32> Hotkey::x11KeysymForKeyCode(quint32 keyCode)
{
    if (const KeyRow *row = rowForKeyCode(keyCode))
        return row->keysym;
    return std::nullopt;
}

size_t qHash(const Hotkey &hotkey, size_t seed) noexcept
{
    return qHashMulti(seed, hotkey.keyCode, hotkey.carbonModifiers);
}
