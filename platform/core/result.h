#pragma once
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The one way a core function tells that it failed: it gives back a Result,
// which holds either its value or a Failure with the sentence the user is
// shown. Exceptions stay for the failures of their own kind (OfficeError for
// the office), which a function that returns a Result turns into a Failure
// where it knows what the user is to be told.
struct Failure
{
    QString reason;
};

template<class T = void> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T &value() { return std::get<0>(m_state); }
    const T &value() const { return std::get<0>(m_state); }
    T &operator*() { return value(); }
    T *operator->() { return &value(); }

    // Only when not ok().
    const Failure &failure() const { return std::get<1>(m_state); }
    const QString &reason() const { return failure().reason; }

private:
    std::variant<T, Failure> m_state;
};

// The result of a function that has nothing to give back but its success.
template<> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }

    // Only when not ok().
    const Failure &failure() const { return *m_failure; }
    const QString &reason() const { return m_failure->reason; }

private:
    std::optional<Failure> m_failure;
};
