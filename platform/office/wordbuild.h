#pragma once
#include "platform/office/wordapp.h"

#include <QString>
#include <functional>
#include <memory>

// One run of a document builder inside one click. The build starts an office
// of its own (`wordApp`), which has ended when run() returns, whatever
// happened; after it the builder's completion message, or, when the build
// failed after the builder armed it, its failure message. These boxes are
// the only ones the office layer shows.
class WordBuild
{
public:
    // What a builder tells the user at the end of its build; an empty text
    // shows no box.
    struct Texts
    {
        QString failureMessage {}; // critical icon, title "Ошибка"
        QString completionText {};
        QString completionTitle {};
    };
    enum Outcome {
        Completed, // the steps ran to their end
        Stopped, // the steps stopped the build themselves (no message)
        Failed, // an error; its text in error()
    };

    WordBuild(Texts texts, QString &workPath);
    ~WordBuild();
    WordBuild(const WordBuild &) = delete;
    WordBuild &operator=(const WordBuild &) = delete;

    // From here on a failure shows the builder's failure message. Builders
    // without one show nothing.
    void armFailure() { m_armed = true; }

    // The build's Word: the office starts on the first call. Throws
    // OfficeError.
    WordApp &wordApp();
    QString &workPath() { return m_workPath; }

    // Runs the builder's steps; they return false when the user or a check
    // stopped the build. The office ends before any message is shown.
    Outcome run(const std::function<bool(WordBuild &)> &steps);
    QString error() const { return m_error; }

private:
    Texts m_texts;
    QString &m_workPath;
    std::unique_ptr<WordApp> m_wordApp;
    bool m_armed = false;
    QString m_error;
};
