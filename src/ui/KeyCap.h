#pragma once
// Key caps that show a shortcut: one key each (a modifier symbol or a key
// name), and a row of them.
#include <QStringList>
#include <QWidget>

class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kMinWidth = 22;
    static constexpr int kMinHeight = 20;
    static QFont capFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

class KeyCapGroup : public QWidget {
    Q_OBJECT
public:
    explicit KeyCapGroup(const QStringList &keys = {}, QWidget *parent = nullptr);

    QStringList keys() const { return m_keys; }
    // One cap per entry, in order; the same text may appear twice.
    void setKeys(const QStringList &keys);
    QList<KeyCap *> caps() const;

    static constexpr int kSpacing = 3;

private:
    QStringList m_keys;
};
