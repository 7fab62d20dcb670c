#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <optional>

// An option that the exam server reads on its own thread while the windows
// change it: copied, assigned and read as a plain bool.
class SharedOption
{
public:
    SharedOption(bool on = false)
        : m_on(on)
    {
    }
    SharedOption(const SharedOption &other)
        : m_on(bool(other))
    {
    }
    SharedOption &operator=(const SharedOption &other) { return *this = bool(other); }
    SharedOption &operator=(bool on)
    {
        m_on.store(on, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return m_on.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_on;
};

// The server's settings record, the whole content of "server.set" (69 bytes):
// two random fillers around the scrambled administrator password, the grading
// bounds and the four option flags.
struct ServerSettings
{
    static constexpr int Size = 69;
    static constexpr int HeadSize = 45; // fillers and password: what a password change rewrites

    QByteArray filler1 = QByteArray(6, '\0');
    QByteArray password = QByteArray(6, ' '); // scrambled
    QByteArray filler2 = QByteArray(33, '\0');
    // Grade 5 from, 5 to, 4 from, 4 to, 3 from, 3 to, 2 from, 2 to.
    std::array<qint16, 8> gradeCriteria{};
    bool showHints = false;
    bool modularSystem = false;
    // A student who has a test result of the exam today is not let in again.
    SharedOption noRetakeSameDay;
    bool showAnswerResult = false;

    QByteArray encode() const;
    static std::optional<ServerSettings> decode(QByteArrayView bytes);
};

// The password is kept scrambled: each character's Windows-1251 code less a
// small offset of its position.
namespace PasswordScramble {

inline constexpr std::array<int, 6> Offsets = {3, 7, 2, 5, 4, 6};

// The six stored bytes unscrambled.
QString decode(QByteArrayView stored);
// Scrambles a password of exactly six characters; nothing when a character
// has no Windows-1251 code or a code below its position's offset.
std::optional<QByteArray> encode(const QString &plain);

} // namespace PasswordScramble

namespace SettingsFile {

// "server.set" of the work folder.
QString path();

// Reads the file; a missing (under exactly this name), unreadable or short
// file gives nothing and the message to show in *message.
std::optional<ServerSettings> load(const QString &file, QString *message);
// Writes all 69 bytes from the first one.
bool save(const QString &file, const ServerSettings &s, QString *error);
// Writes the first 45 bytes (fillers and password); bytes 45 to 68 stay.
bool saveHead(const QString &file, const ServerSettings &s, QString *error);

} // namespace SettingsFile
