#include "platform/core/textmask.h"

namespace {

// A character's place in the alphabet, letter case aside: "ё" stands right
// after "е", as in a Russian dictionary, so that "[а-я]" holds it.
char32_t alphabetKey(QChar c)
{
    const char16_t f = c.toCaseFolded().unicode();
    if (f == u'ё')
        return char32_t(u'е') * 2 + 1;
    return char32_t(f) * 2;
}

} // namespace

std::optional<TextMask> TextMask::compile(const QString &typed, QString *error)
{
    TextMask mask;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        Step s;
        if (c == QLatin1Char('*')) {
            // Runs side by side are one run.
            if (!mask.m_steps.isEmpty() && mask.m_steps.last().kind == Step::Run)
                continue;
            s.kind = Step::Run;
        } else if (c == QLatin1Char('?')) {
            s.kind = Step::One;
        } else if (c == QLatin1Char('#')) {
            s.kind = Step::Digit;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = typed.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                if (error)
                    *error = QStringLiteral("в маске не закрыта скобка \"[\"");
                return std::nullopt;
            }
            QStringView inside = QStringView(typed).mid(i + 1, close - i - 1);
            i = close;
            s.kind = Step::Set;
            if (inside.startsWith(QLatin1Char('!'))) {
                s.negated = true;
                inside = inside.mid(1);
            }
            for (qsizetype k = 0; k < inside.size(); ++k) {
                // A "-" between two characters makes a range; at either end
                // it is itself.
                if (k + 2 < inside.size() && inside[k + 1] == QLatin1Char('-')) {
                    char32_t a = alphabetKey(inside[k]), b = alphabetKey(inside[k + 2]);
                    if (a > b)
                        std::swap(a, b);
                    s.ranges.append({a, b});
                    k += 2;
                } else {
                    const char32_t key = alphabetKey(inside[k]);
                    s.ranges.append({key, key});
                }
            }
            // "[]" stands for no character at all.
            if (s.ranges.isEmpty() && !s.negated)
                continue;
        } else {
            s.kind = Step::Char;
            s.ch = c.toCaseFolded();
        }
        mask.m_steps.append(s);
    }
    return mask;
}

bool TextMask::stepMatches(const Step &s, QChar c) const
{
    switch (s.kind) {
    case Step::Run:
        return true;
    case Step::One:
        return true;
    case Step::Digit:
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case Step::Char:
        return c.toCaseFolded() == s.ch;
    case Step::Set: {
        const char32_t key = alphabetKey(c);
        bool in = false;
        for (const Range &r : s.ranges)
            in = in || (key >= r.first && key <= r.last);
        return in != s.negated;
    }
    }
    return false;
}

bool TextMask::matches(QStringView text) const
{
    // Every step but a run takes one character: on a mismatch the last run
    // takes one character more and the steps after it are tried again.
    qsizetype m = 0, t = 0, runStep = -1, runText = 0;
    const qsizetype steps = m_steps.size();
    while (t < text.size()) {
        if (m < steps && m_steps[m].kind == Step::Run) {
            runStep = m++;
            runText = t;
            continue;
        }
        if (m < steps && stepMatches(m_steps[m], text[t])) {
            ++m;
            ++t;
            continue;
        }
        if (runStep < 0)
            return false;
        m = runStep + 1;
        t = ++runText;
    }
    while (m < steps && m_steps[m].kind == Step::Run)
        ++m;
    return m == steps;
}
