#pragma once
// Small pieces of the result panel's card: a tinted symbol, the round close
// button, the spinning progress indicator, and the rounded field box that
// holds the source and result texts.
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QWidget>

class QTimer;

// A system symbol drawn in one colour at a text size.
class SymbolView : public QWidget
{
    Q_OBJECT
public:
    SymbolView(const QString &symbol, double size, ThemeColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_size;
    ThemeColor m_color;
};

// A borderless button showing only a symbol, hit within its circle.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, double size, ThemeColor color, const QString &accessibleName,
                 QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    double m_size;
    ThemeColor m_color;
};

// A small spinning arc; turns only while visible.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};

// The rounded box behind the source and result texts: the field surface at
// 0.94 with a hairline inside its edge, 150 px high unless told otherwise
// (0: as high as its content), the content inset by `inset`.
class FieldBox : public QWidget
{
    Q_OBJECT
public:
    explicit FieldBox(QWidget *content, QWidget *parent = nullptr, int fixedHeight = height, int inset = 1);
    static constexpr int height = 150;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A plain-text label in the panel's font and colour: outside text is never
// read as markup.
class QLabel;
QLabel *makePlainLabel(const QString &text, double size, ThemeColor color, QWidget *parent,
                       QFont::Weight weight = Theme::weightRegular);
