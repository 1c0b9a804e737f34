#pragma once
// The small controls the overlay's bars are built from: a numeric chip that
// steps through presets or opens a slider popover, a segmented choice and an
// on/off chip. Each reads and writes its value through functions, so a bar
// can route edits wherever its style binding says.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class ToolbarSession;

class ValueStepperChip : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;              // caption
        // Identity for the slider popover; two chips may share a caption
        // ("透明度") without sharing a popover. Empty: the caption.
        QString key;
        QList<double> presets;      // steps of a non-slidable chip
        std::function<double()> value;
        std::function<void(double)> setValue;
        std::function<QString(double)> display;
        bool slidable = false;
        std::optional<std::pair<double, double>> range;
        ToolbarSession *model = nullptr; // holds which chip is expanded
    };

    explicit ValueStepperChip(Config config, QWidget *parent = nullptr);

    QString label() const { return m_config.label; }
    QString identity() const { return m_config.key.isEmpty() ? m_config.label : m_config.key; }
    bool isSlidable() const { return m_config.slidable; }
    // `range`, else smallest to largest preset, else 0...1.
    std::pair<double, double> effectiveRange() const;
    bool isExpanded() const;
    bool isHighlighted() const { return m_hovered || isExpanded(); }
    bool isHovered() const { return m_hovered; }
    double value() const { return m_config.value ? m_config.value() : 0; }
    void setValue(double v) const
    {
        if (m_config.setValue)
            m_config.setValue(v);
    }
    QString display(double v) const { return m_config.display ? m_config.display(v) : QString::number(v); }
    QString displayedValue() const { return display(value()); }

    // The click: slidable chips open or close their popover, others step.
    void activate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Config m_config;
    bool m_hovered = false;
};

// Mutually exclusive options in a row; the selection is an index into them.
class PropertySeg : public QWidget {
    Q_OBJECT
public:
    PropertySeg(QStringList labels, std::function<int()> selectedIndex, std::function<void(int)> select,
                QWidget *parent = nullptr);

    // A segmented choice over any value type with equality.
    template <typename T>
    static PropertySeg *make(const QList<std::pair<T, QString>> &options, std::function<T()> get,
                             std::function<void(T)> set, QWidget *parent = nullptr)
    {
        QStringList labels;
        for (const auto &o : options)
            labels << o.second;
        return new PropertySeg(
            labels,
            [options, get] {
                const T v = get();
                for (int i = 0; i < options.size(); ++i)
                    if (options[i].first == v)
                        return i;
                return -1;
            },
            [options, set](int i) { set(options[i].first); }, parent);
    }

    int selectedIndex() const { return m_selected ? m_selected() : -1; }
    QStringList labels() const { return m_labels; }
    // Clicking option i writes its value.
    void choose(int i);
    // Rectangle of option i in this widget.
    QRect optionRect(int i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<int> widths() const;
    QStringList m_labels;
    std::function<int()> m_selected;
    std::function<void(int)> m_select;
};

class PropertyToggleChip : public QWidget {
    Q_OBJECT
public:
    PropertyToggleChip(QString title, std::function<bool()> isOn, std::function<void(bool)> setOn,
                       QWidget *parent = nullptr);
    bool isOn() const { return m_isOn && m_isOn(); }
    QString title() const { return m_title; }
    void toggle();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    std::function<bool()> m_isOn;
    std::function<void(bool)> m_setOn;
};
