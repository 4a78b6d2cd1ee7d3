#pragma once
// The failure a component throws: which of the component's cases happened and, for a case that
// carries one, a detail (the system's own words, a file name). The component names its cases in
// an enum and gives each case its English text in one table, `englishText(Case)`, declared next
// to the enum so that it is found by the case's type. The English text is also the translation
// key; where the text holds "%@" the detail stands there, and a case whose text is empty is shown
// as its detail alone.
//
// A value: thrown on whichever thread failed, copied, and shown later (on the main thread, where
// the language is resolved).

#include "Foundation/Localization/L10n.h"

#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace zevrin {

template <typename C> class Failure : public std::exception
{
public:
    using Case = C;

    explicit Failure(Case c, QString detail = {})
        : case_(c), detail_(std::move(detail)),
          english_(filledIn(QString::fromUtf8(englishText(c))).toStdString())
    {
    }

    Case kind() const { return case_; }
    const QString& detail() const { return detail_; }
    // The user-facing text, in the user-interface language.
    QString description() const
    {
        const QString english = QString::fromUtf8(englishText(case_));
        return filledIn(english.isEmpty() ? english : L10n::text(english));
    }
    // The English text, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b)
    {
        return a.case_ == b.case_ && a.detail_ == b.detail_;
    }

private:
    QString filledIn(QString text) const
    {
        return text.isEmpty() ? detail_ : text.replace(QStringLiteral("%@"), detail_);
    }

    Case case_;
    QString detail_;
    std::string english_;
};

} // namespace zevrin
