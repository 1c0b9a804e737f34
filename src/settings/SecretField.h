#pragma once
// A masked field over one secret of the Secret Service. A keyring call may
// wait seconds on an unlock prompt, so the value is read and written on a
// background queue (one call at a time, in order); the field stays read-only
// until its value has arrived. The secret is read once per load and written
// when editing finishes, or when the field is hidden or destroyed with an
// edit pending; never per keystroke. Written trimmed; an empty text deletes.
#include <QLineEdit>
#include <functional>
#include <optional>

class SecretField : public QLineEdit
{
    Q_OBJECT
public:
    // Both run on the background queue.
    using Reader = std::function<std::optional<QString>()>;
    using Writer = std::function<void(const std::optional<QString> &trimmedOrNothing)>;

    SecretField(const QString &placeholder, const QString &accessibleName, QWidget *parent = nullptr);
    ~SecretField() override;

    // Reads the stored value (again) and writes through `writer` from now on.
    // A pending edit of the previous load is written first.
    void load(Reader reader, Writer writer);
    bool isLoaded() const { return m_loaded; }
    // What a connection test uses: the current text, trimmed.
    QString currentSecret() const { return text().trimmed(); }
    // Writes the trimmed text when it differs from the stored value.
    void commit();

    // Waits (in tests) until every queued keyring call has run.
    static void waitForQueue();

signals:
    void valueLoaded();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    Writer m_writer;
    QString m_stored;
    bool m_loaded = false;
    int m_generation = 0;
};
