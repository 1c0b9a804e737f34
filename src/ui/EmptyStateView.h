#pragma once
// The placeholder of an empty list: a large faint symbol, a title and an
// optional subtitle, centred in the width offered.
#include <QWidget>
#include <optional>

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString &systemImage, const QString &title,
                   const std::optional<QString> &subtitle = std::nullopt, QWidget *parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    QString title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr double kSymbolSize = 34;
    static constexpr double kSpacing = 8;
    static constexpr double kPadding = 28;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
    QString m_title;
    std::optional<QString> m_subtitle;
};
