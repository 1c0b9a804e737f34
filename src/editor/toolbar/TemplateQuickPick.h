#pragma once
// The template picker under the tool strip: templates without chrome as
// background swatches under "美化背景", the others as named rows. Choosing
// one closes the picker and finishes the session with it.
#include "decor/TemplateModel.h"
#include "editor/toolbar/QuickPickPanel.h"

#include <QAbstractButton>
#include <QList>
#include <functional>

class ToolbarSession;

// A 34×34 rounded tile of a template's background.
class TemplateSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    TemplateSwatchButton(TemplateModel templ, QWidget *parent = nullptr);
    const TemplateModel &templ() const { return m_template; }
    QSize sizeHint() const override { return QSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TemplateModel m_template;
};

class TemplateQuickPickRow : public QuickPickRow {
    Q_OBJECT
public:
    TemplateQuickPickRow(TemplateModel templ, std::function<void()> action, QWidget *parent = nullptr);
    const TemplateModel &templ() const { return m_template; }
    // The name's colour: the accent while hovered, else ink.
    QColor nameColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TemplateModel m_template;
};

class TemplateQuickPick : public QuickPickPanel {
    Q_OBJECT
public:
    explicit TemplateQuickPick(ToolbarSession *session, QWidget *parent = nullptr);

    // The session's templates without chrome, in list order.
    QList<TemplateModel> backgroundTemplates() const;
    // Closes the picker, then asks the session to finish with `templ`.
    void applyTemplate(const TemplateModel &templ);

    QList<TemplateSwatchButton *> swatches() const { return findChildren<TemplateSwatchButton *>(); }
    QList<TemplateQuickPickRow *> rows() const { return findChildren<TemplateQuickPickRow *>(); }
    bool hasBackgroundGroup() const { return m_hasBackgroundGroup; }

private:
    void rebuild();
    ToolbarSession *m_session;
    QList<TemplateModel> m_shown;
    bool m_hasBackgroundGroup = false;
};
