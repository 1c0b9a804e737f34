#include "ocr/LanguageDetector.h"

#include <QSet>

namespace {
// Common characters written only in traditional Chinese (their simplified
// forms differ). A text holding any of them is traditional.
const QSet<char32_t> &traditionalOnly()
{
    static const QSet<char32_t> set = [] {
        const QString chars = QStringLiteral(
            "們個來時會為說對國學過發後還現經點動種開關長東車門問間電話語讀書買賣見視覺認識記計誰請讓議論設許該試詩謝"
            "變處體頭題顯類風飛馬魚鳥麼麥黃齊齒龍龜與專業兩嚴喪亂亞產億僅從倉倆儀優傳傷價儘兒內冊凍劃劍勞勢勝區協卻單員"
            "啟喚園圖團場塊壓壞壯聲夢夠奪奮婦孫寧實寫寶將導層屬島峽帶幫幹廣廳彈徑復徵惡愛態慶憶應懷戰戲戶擁據擇擊擔擬"
            "擴攝敗敵數斷晝曉曆條棄棟機權歡歲歸殘毀氣漢溝滅滿漁潔濃濟灣燈燒燭熱營爭爺牆狀猶獨獲獻環當畫異療瘋盡監盤"
            "盧眾礎確碼禮禱稱穩窮窩競筆節範築簡籃糧紀約紅紋納紐純紗紙級紛紡索緊累細紹終組結絕給統絲綁綜綠網綱緒線編"
            "緩緯練縣縮總績繁織繞繩繪繼續纏罰罷羅義習聖聞聯聰職聽肅脅脈腦膠膽臉臨臺興舉舊艙艦藝蘇蘭虛號蟲蠶蠻補裝裡"
            "製複褲襪規親覽觀觸訂討訊講訪證評詞詢詳誇誌誕誤課調諒談謀謂謠譜警譯護讚貝負財貢貨販貧責貴貸費貼賀資賊賓"
            "賞賠賢質賴贈贊趕趨跡踐蹤軌軍軟較載輔輕輛輝輩輪輸轉辦辭農這連進運達違遙遞遠適遲遷選遺邊郵鄉醜醫醬釋針鈔"
            "鈴鉛銀銅銳鋪鋼錄錢錯鍵鍋鎖鎮鏡鐘鐵鑰閃閉閑閣閱闊陣陰陳陸陽隊階際隨險隱隻雖雙雜雞離難雲霧靜響頁頂項順須"
            "預頑頒頓頗領頻顆額顏願顧颱飄飯飲飼飽飾餅養館餘餵駐駕駛騎騙驗驚髮鬆鬥鬧魯鮮鯨鳴鴨鴻鵝鷹鹽麗麵黨齡");
        QSet<char32_t> out;
        for (char32_t c : chars.toUcs4())
            out.insert(c);
        return out;
    }();
    return set;
}

bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9D); }
bool isHangul(char32_t c)
{
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}
bool isHan(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x2FA1F);
}
bool isLatinLetter(char32_t c)
{
    return QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin;
}
} // namespace

std::optional<QString> detectLanguage(const QString &text)
{
    int kana = 0, hangul = 0, han = 0, latin = 0, traditional = 0;
    for (char32_t c : text.toUcs4()) {
        if (isKana(c))
            ++kana;
        else if (isHangul(c))
            ++hangul;
        else if (isHan(c)) {
            ++han;
            if (traditionalOnly().contains(c))
                ++traditional;
        } else if (isLatinLetter(c))
            ++latin;
    }
    // Japanese writes Han characters among its kana: with any kana they count
    // for Japanese.
    const int japanese = kana > 0 ? kana + han : 0;
    const int chinese = kana > 0 ? 0 : han;
    const double english = latin / 4.0;
    const double best = std::max({double(japanese), double(hangul), double(chinese), english});
    if (best <= 0)
        return std::nullopt;
    if (japanese == best)
        return QStringLiteral("ja");
    if (hangul == best)
        return QStringLiteral("ko");
    if (chinese == best)
        return traditional > 0 ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    return QStringLiteral("en");
}

QString translationTarget(const QString &configured, const std::optional<QString> &detected)
{
    if (!detected)
        return configured;
    const bool bothChinese = detected->startsWith(QLatin1String("zh")) && configured.startsWith(QLatin1String("zh"));
    if (configured.startsWith(*detected) || bothChinese)
        return configured.startsWith(QLatin1String("zh")) ? QStringLiteral("en") : QStringLiteral("zh-Hans");
    return configured;
}

QString languageDisplayName(const QString &identifier)
{
    if (identifier == QLatin1String("zh-Hans"))
        return QStringLiteral("中文");
    if (identifier == QLatin1String("en"))
        return QStringLiteral("English");
    if (identifier == QLatin1String("ja"))
        return QStringLiteral("日本語");
    if (identifier == QLatin1String("ko"))
        return QStringLiteral("한국어");
    return identifier;
}
