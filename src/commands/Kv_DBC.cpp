/*
 * Translates between CAN signal databases in DBC text and the program's command table, where an
 * entry computes its value from two neighbouring bytes, A and B. On import the text is split into
 * messages and signals, each signal gets a formula, and the formula is accepted only after its
 * results match the signal's own factor and offset. Export goes the other way: a formula is probed
 * with byte values to find the bits it reads, and a signal is accepted only when that same
 * comparison holds. Both directions rest on Signal_Bits, which maps each raw bit to its place in
 * the frame. The only state kept between calls is DBC_Names, the database used to name
 * identifiers.
 */
#include "commands/Kv_DBC.h"

#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"
#include "util/IniFile.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Files.h"
#include "util/Unit_Tools.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int Bits_Max = 512; // 64 bytes, a CAN FD frame
// Data bytes an entry can address: its first byte is numbered 1 to 8, and with first byte 8 there
// is no B left to read.
constexpr int Device_Bytes = 8;
// Bit 31 of the number in BO_ marks a 29-bit identifier. For example 2566844672 is 0x98FEF100:
// extended, with identifier 0x18FEF100. The internal keys keep the flag, DBC_Message::ID does not.
constexpr std::uint32_t Extended_Flag = 0x80000000u;
// Vector's message for signals that belong to no frame.
constexpr std::uint32_t Independent_ID = 0x40000000u;
// First of the eight 11-bit answer identifiers 0x7E8 to 0x7EF that import recognises; export
// writes every OBD entry under this one.
constexpr std::uint32_t OBD_Answer_ID = 0x7E8;
// An entry's code for a mode 01 PID, with the PID in bits 8 to 15: PID 0x0C gives 0x02010C00.
// Import fills those bits in, export masks them out to test a code.
constexpr std::uint32_t OBD_Code = 0x02010000u;
// Carries an entry's full name through a database, since a signal name may hold only letters,
// digits and underscores. Export writes it and import prefers it over the signal name.
const QString Long_Name_Attribute = QStringLiteral("SystemSignalLongSymbol");
// Keeps an entry's Int flag through an export and import. Without it import has to derive the flag
// from whether factor and offset are whole numbers.
const QString Integer_Attribute = QStringLiteral("KVR4ResultInteger");

// A quoted text is stored without its quotes and with its escapes undone, so the text ";" and the
// punctuation ; have equal Text. Code that looks for punctuation must therefore compare Type as
// well.
struct Token {
    enum Kind { Word, String, Punct } Type = Word;
    QString Text;
};

// Words, "strings" (\" and \\ escaped) and the punctuation of the format.
std::optional<QList<Token>> Tokenize(const QString& in_Text) {
    static const QString Punct = QStringLiteral(":;,[]|@()");
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = in_Text.size();
    while (i < n) {
        const QChar c = in_Text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = in_Text[i++];
                if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (d == QLatin1Char('\\') && i < n &&
                    (in_Text[i] == QLatin1Char('"') || in_Text[i] == QLatin1Char('\\')))
                    text += in_Text[i++];
                else
                    text += d;
            }
            // An unclosed text refuses the whole input, because everything after the opening quote
            // has been swallowed and the tokens so far would mislead the caller.
            if (!closed) return std::nullopt;
            tokens.append({Token::String, text});
        } else if (Punct.contains(c)) {
            tokens.append({Token::Punct, QString(c)});
            ++i;
        } else {
            // The current character is neither space, quote nor punctuation, so the loop takes at
            // least one character and the outer loop always moves on. Signs are not punctuation:
            // "-5" stays one word.
            const qsizetype start = i;
            while (i < n && !in_Text[i].isSpace() && in_Text[i] != QLatin1Char('"') &&
                   !Punct.contains(in_Text[i]))
                ++i;
            tokens.append({Token::Word, in_Text.mid(start, i - start)});
        }
    }
    return tokens;
}

bool Is_Name(const QString& in_Text) {
    static const QRegularExpression Name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return Name.match(in_Text).hasMatch();
}

// Besides text that is no number, this refuses values a double can't hold, such as 1e999, and the
// words "inf" and "nan", so the later arithmetic starts from finite numbers.
std::optional<double> To_Number(const QString& in_Text) {
    bool ok = false;
    const double v = in_Text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The number is read in 64 bits first so that the range test can see an overflow: 4294967296 is
// refused instead of wrapping round to 0.
std::optional<std::uint32_t> To_U32(const QString& in_Text) {
    bool ok = false;
    const qulonglong v = in_Text.toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Statements that end with ';' and may run over several lines.
const QSet<QString>& Statement_Keywords() {
    // A keyword that is neither in this set nor handled by its own branch in Read_All makes the
    // whole file fail as an unknown statement. Being listed only means that the form is checked;
    // Read_Statement decides which contents are kept.
    static const QSet<QString> Keywords = {QStringLiteral("CM_"),
                                           QStringLiteral("VAL_"),
                                           QStringLiteral("VAL_TABLE_"),
                                           QStringLiteral("BA_DEF_"),
                                           QStringLiteral("BA_DEF_DEF_"),
                                           QStringLiteral("BA_"),
                                           QStringLiteral("BA_REL_"),
                                           QStringLiteral("BA_DEF_REL_"),
                                           QStringLiteral("BA_DEF_DEF_REL_"),
                                           QStringLiteral("BA_DEF_SGTYPE_"),
                                           QStringLiteral("BA_SGTYPE_"),
                                           QStringLiteral("EV_"),
                                           QStringLiteral("ENVVAR_DATA_"),
                                           QStringLiteral("SGTYPE_"),
                                           QStringLiteral("SGTYPE_VAL_"),
                                           QStringLiteral("SIG_GROUP_"),
                                           QStringLiteral("SIG_VALTYPE_"),
                                           QStringLiteral("SIG_TYPE_REF_"),
                                           QStringLiteral("BO_TX_BU_"),
                                           QStringLiteral("CAT_DEF_"),
                                           QStringLiteral("CAT_"),
                                           QStringLiteral("FILTER"),
                                           QStringLiteral("SG_MUL_VAL_"),
                                           QStringLiteral("BU_SG_REL_"),
                                           QStringLiteral("BU_EV_REL_"),
                                           QStringLiteral("BU_BO_REL_"),
                                           QStringLiteral("SIGTYPE_VALTYPE_"),
                                           QStringLiteral("EV_DATA_")};
    return Keywords;
}

// The frame positions (byte × 8 + bit) of a signal's raw bits, least significant first.
std::vector<int> Signal_Bits(const DBC_Signal& in_Signal) {
    std::vector<int> bits(static_cast<std::size_t>(std::max(in_Signal.Length, 0)));
    if (in_Signal.Intel) {
        // Intel order: Start is the least significant bit and positions simply count up. Start 4
        // with length 12 gives positions 4 to 15, raw bit 0 at position 4.
        for (int i = 0; i < in_Signal.Length; ++i)
            bits[static_cast<std::size_t>(i)] = in_Signal.Start + i;
    } else {
        // From the most significant bit down each byte, then on to bit 7 of the next byte.
        int pos = in_Signal.Start;
        // Motorola order: Start is the most significant bit, so the list is filled from its end.
        for (int i = in_Signal.Length - 1; i >= 0; --i) {
            bits[static_cast<std::size_t>(i)] = pos;
            // Bit 0 of a byte is followed by bit 7 of the next, 15 positions further. Start 7 with
            // length 16 visits 7 down to 0, then 15 down to 8, which leaves raw bit 0 at position
            // 8.
            pos = pos % 8 == 0 ? pos + 15 : pos - 1;
        }
    }
    return bits;
}

// Reads the lines in one pass and stops at the first error. Messages are referred to by index and
// not by pointer, because FMessages grows while reading. An object serves a single Run: the
// collected messages stay in it, and a second pass would meet them as duplicates.
class Parser {
public:
    // Lines end with LF, CR LF or CR alone, as old Macintosh tools write them.
    explicit Parser(const QString& in_Text)
        : FLines(in_Text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {}

    // Gives either an error or messages, never both: after a failure the partly read messages stay
    // behind in the parser.
    DBC_Database Run() {
        DBC_Database db;
        if (!Read_All()) {
            db.Error = QStringLiteral("line %1: %2").arg(FError_Line).arg(FError);
            return db;
        }
        // Read_Message demands a name, so an empty one can only be the pseudo message whose name
        // was cleared there.
        for (const DBC_Message& m : FMessages)
            if (!m.Name.isEmpty()) db.Messages.append(m);
        return db;
    }

private:
    QStringList FLines;
    QList<DBC_Message> FMessages;
    QHash<std::uint32_t, int> FBy_Key; // ID with the extended flag -> index in FMessages
    int FCurrent = -1;                 // the message SG_ lines belong to
    QString FError;
    int FError_Line = 0;

    // Takes a 0-based line index and stores it 1-based for the message. It returns false so that a
    // reader can fail with a single return statement.
    bool Fail(int in_Line, const QString& in_What) {
        FError_Line = in_Line + 1;
        FError = in_What;
        return false;
    }

    // The loop index is also moved on inside the body when a statement spans lines. Errors are
    // reported at the line where the statement begins, which is why that line is kept apart.
    bool Read_All() {
        const qsizetype count = FLines.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QString line = FLines[i].trimmed();
            if (line.isEmpty()) continue;
            const int at = static_cast<int>(i);
            // Cutting at a colon as well as at white space lets "BS_:" and "BU_:" be recognised
            // without a space before the colon.
            const QString keyword =
                line.section(QRegularExpression(QStringLiteral("[\\s:]")), 0, 0);
            if (keyword == QLatin1String("SG_")) {
                if (!Read_Signal(at, line)) return false;
                continue;
            }
            // Any statement other than SG_ ends the signal list of the current message, so a later
            // SG_ is refused until another BO_ has been read. Blank lines were skipped above and
            // do not end it.
            FCurrent = -1;
            if (keyword == QLatin1String("VERSION")) {
                if (!QRegularExpression(QStringLiteral("^VERSION\\s+\"[^\"]*\"$"))
                         .match(line)
                         .hasMatch())
                    return Fail(at, QStringLiteral("VERSION is not followed by a quoted text"));
            } else if (keyword == QLatin1String("NS_")) {
                // The list of new symbols: indented lines up to the next statement.
                while (i + 1 < count &&
                       (FLines[i + 1].trimmed().isEmpty() || FLines[i + 1].front().isSpace()))
                    ++i;
            } else if (keyword == QLatin1String("BS_") || keyword == QLatin1String("BU_")) {
                // Only the colon is checked here. What follows it, such as the node names of BU_,
                // is not kept.
                const auto tokens = Tokenize(line);
                if (!tokens || tokens->size() < 2 || tokens->at(1).Text != QLatin1String(":"))
                    return Fail(at, QStringLiteral("%1 is not followed by ':'").arg(keyword));
            } else if (keyword == QLatin1String("BO_")) {
                if (!Read_Message(at, line)) return false;
            } else if (Statement_Keywords().contains(keyword)) {
                // Up to the ';' that is not inside a text, over as many lines as it takes.
                QString text = FLines[i];
                qsizetype end = i;
                while (!Statement_Ends(text)) {
                    if (end + 1 >= count)
                        return Fail(at, QStringLiteral("%1 does not end with ';'").arg(keyword));
                    // The line break goes back in so that a comment over several lines keeps its
                    // breaks and the words on either side do not run together.
                    text += QLatin1Char('\n') + FLines[++end];
                }
                if (!Read_Statement(at, keyword, text)) return false;
                // Continues after the last line taken; otherwise the continuation lines would be
                // read as statements of their own.
                i = end;
            } else {
                return Fail(at, QStringLiteral("unknown statement '%1'").arg(line.left(40)));
            }
        }
        return true;
    }

    // True when the text holds a ';' outside quotes (what follows it is checked by the reader).
    static bool Statement_Ends(const QString& in_Text) {
        // Skipping the character after a backslash keeps \" from closing the text, which agrees
        // with Tokenize about where a text ends. In CM_ "a;b"; the first semicolon is quoted and
        // the second one counts.
        bool quoted = false;
        for (qsizetype k = 0; k < in_Text.size(); ++k) {
            const QChar c = in_Text[k];
            if (quoted && c == QLatin1Char('\\')) {
                ++k;
            } else if (c == QLatin1Char('"')) {
                quoted = !quoted;
            } else if (!quoted && c == QLatin1Char(';')) {
                return true;
            }
        }
        return false;
    }

    // Only a header that passes every test is added and made current. The lookup key is the number
    // as written, flag included, because later statements refer to the message by that same
    // number.
    bool Read_Message(int in_Line, const QString& in_Text) {
        static const QRegularExpression Re(
            QStringLiteral("^BO_\\s+(\\d+)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*:\\s*(\\d+)\\s+([A-Za-z_]"
                           "[A-Za-z0-9_]*)$"));
        const auto m = Re.match(in_Text);
        if (!m.hasMatch())
            return Fail(in_Line, QStringLiteral("a message is written BO_ ID Name: SIZE Sender"));
        const auto key = To_U32(m.captured(1));
        if (!key)
            return Fail(in_Line, QStringLiteral("identifier %1 is too large").arg(m.captured(1)));
        DBC_Message msg;
        msg.Extended = (*key & Extended_Flag) != 0;
        msg.ID = *key & ~Extended_Flag;
        msg.Name = m.captured(2);
        msg.Sender = m.captured(4);
        bool ok = false;
        msg.Size = m.captured(3).toInt(&ok);
        if (!ok || msg.Size > 64)
            return Fail(in_Line, QStringLiteral("message %1 has %2 bytes; a frame has at most 64")
                                     .arg(msg.Name, m.captured(3)));
        // Compared with the flag included, so identifier 0x123 in 11 bits and 0x123 in 29 bits are
        // two different messages.
        if (FBy_Key.contains(*key))
            return Fail(in_Line, QStringLiteral("message %1 has the identifier of message %2")
                                     .arg(msg.Name, FMessages[FBy_Key[*key]].Name));
        // This identifier needs more than 29 bits, so it has to be recognised before the range
        // test, with or without the extended flag.
        const bool independent = msg.ID == Independent_ID;
        if (!independent && msg.ID > (msg.Extended ? 0x1FFFFFFFu : 0x7FFu))
            return Fail(in_Line, QStringLiteral("identifier %1 of message %2 does not fit %3 bits")
                                     .arg(m.captured(1), msg.Name, msg.Extended ? "29" : "11"));
        // The index is taken before the append and so equals the position the message is about to
        // get.
        FBy_Key.insert(*key, static_cast<int>(FMessages.size()));
        FCurrent = static_cast<int>(FMessages.size());
        // The signals of the pseudo message are read for their form and then left out.
        if (independent) msg.Name.clear();
        FMessages.append(msg);
        return true;
    }

    bool Read_Signal(int in_Line, const QString& in_Text) {
        if (FCurrent < 0) return Fail(in_Line, QStringLiteral("a signal outside a message"));
        // Integer, decimal or exponent form, with the whole number as the one capturing group. It
        // is inserted four times as groups 7 to 10, so another capturing group inside it would
        // shift the unit (11) and the receivers (12).
        static const QString Num =
            QStringLiteral("([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)");
        static const QRegularExpression Re(
            QStringLiteral(
                "^SG_\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(M|m\\d+M?)?\\s*:\\s*(\\d+)\\s*\\|\\s*"
                "(\\d+)\\s*@\\s*([01])\\s*([-+])\\s*\\(\\s*") +
            Num + QStringLiteral("\\s*,\\s*") + Num + QStringLiteral("\\s*\\)\\s*\\[\\s*") + Num +
            QStringLiteral("\\s*\\|\\s*") + Num +
            QStringLiteral("\\s*\\]\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*(.*)$"));
        const auto m = Re.match(in_Text);
        if (!m.hasMatch())
            return Fail(in_Line,
                        QStringLiteral("a signal is written SG_ Name : START|LENGTH@ORDER SIGN "
                                       "(FACTOR,OFFSET) [MIN|MAX] \"UNIT\" Receivers"));
        DBC_Signal sig;
        sig.Name = m.captured(1);
        const QString mux = m.captured(2);
        if (mux == QLatin1String("M")) {
            sig.Mux = DBC_Mux::Switch;
        } else if (!mux.isEmpty()) {
            // "m3" and "m3M" both become a value signal for multiplexor 3. That an "m3M" signal is
            // also a switch for others is not recorded.
            sig.Mux = DBC_Mux::Value;
            bool ok = false;
            sig.Mux_Value = mux.mid(1).remove(QLatin1Char('M')).toInt(&ok);
            if (!ok)
                return Fail(in_Line, QStringLiteral("multiplexor value %1 is too large").arg(mux));
        }
        bool ok_start = false;
        bool ok_length = false;
        sig.Start = m.captured(3).toInt(&ok_start);
        sig.Length = m.captured(4).toInt(&ok_length);
        // Start and Length are bounded before Signal_Bits is called, since Length sets the size of
        // its list and Start the numbers it counts from.
        if (!ok_start || !ok_length || sig.Length < 1 || sig.Length > 64)
            return Fail(in_Line, QStringLiteral("signal %1 has %2 bits; a signal has 1 to 64")
                                     .arg(sig.Name, m.captured(4)));
        if (sig.Start >= Bits_Max)
            return Fail(in_Line, QStringLiteral("signal %1 starts beyond byte 64").arg(sig.Name));
        sig.Intel = m.captured(5) == QLatin1String("1");
        sig.Signed = m.captured(6) == QLatin1String("-");
        const auto factor = To_Number(m.captured(7));
        const auto offset = To_Number(m.captured(8));
        const auto minimum = To_Number(m.captured(9));
        const auto maximum = To_Number(m.captured(10));
        if (!factor || !offset || !minimum || !maximum)
            return Fail(in_Line,
                        QStringLiteral("a number of signal %1 is out of range").arg(sig.Name));
        sig.Factor = *factor;
        sig.Offset = *offset;
        sig.Minimum = *minimum;
        sig.Maximum = *maximum;
        sig.Unit = m.captured(11).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // Receivers may be parted by commas, spaces or both, and the list may be empty. Each has
        // to be a plain name, so stray text at the end of the line is refused.
        for (const QString& r : m.captured(12).split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                     Qt::SkipEmptyParts)) {
            if (!Is_Name(r))
                return Fail(in_Line, QStringLiteral("receiver '%1' of signal %2 is not a name")
                                         .arg(r.left(40), sig.Name));
            sig.Receivers << r;
        }
        // A Motorola signal jumps between bytes, so its end can't be had from start plus length.
        // With start 511 and length 8 it ends at 504, still inside; a ninth bit would land on 519
        // and is refused.
        const std::vector<int> bits = Signal_Bits(sig);
        if (std::any_of(bits.begin(), bits.end(), [](int b) { return b < 0 || b >= Bits_Max; }))
            return Fail(in_Line, QStringLiteral("signal %1 runs beyond byte 64").arg(sig.Name));
        // Names must be unique within a message, because comments, value texts and attributes find
        // their signal by message and name and would only reach the first of two.
        DBC_Message& msg = FMessages[FCurrent];
        for (const DBC_Signal& other : msg.Signals)
            if (other.Name == sig.Name)
                return Fail(
                    in_Line,
                    QStringLiteral("message %1 has two signals %2").arg(msg.Name, sig.Name));
        msg.Signals.append(sig);
        return true;
    }

    // Takes the identifier as written in the statement, extended flag included. Null means that
    // the message or signal is unknown; the callers then skip the statement without failing the
    // file. The pointer goes into FMessages and is only good until that list changes.
    DBC_Signal* Find_Signal(const QString& in_ID, const QString& in_Name) {
        const auto key = To_U32(in_ID);
        if (!key || !FBy_Key.contains(*key)) return nullptr;
        for (DBC_Signal& s : FMessages[FBy_Key[*key]].Signals)
            if (s.Name == in_Name) return &s;
        return nullptr;
    }

    // Token 0 is the keyword and "end" becomes the index of the closing semicolon, so the contents
    // are tokens 1 to end - 1. In CM_ "x"; the semicolon is token 2, hence the test for end == 2
    // below.
    bool Read_Statement(int in_Line, const QString& in_Keyword, const QString& in_Text) {
        const auto tokens = Tokenize(in_Text);
        if (!tokens)
            return Fail(in_Line, QStringLiteral("a text in %1 is not closed").arg(in_Keyword));
        const QList<Token>& t = *tokens;
        // The first ';' outside a text ends it; anything after it is an error.
        qsizetype end = 0;
        while (end < t.size() &&
               !(t[end].Type == Token::Punct && t[end].Text == QLatin1String(";")))
            ++end;
        // Covers both trailing text and a semicolon that was not found, since the index then
        // equals the size.
        if (end + 1 != t.size())
            return Fail(in_Line, QStringLiteral("text after the ';' of %1").arg(in_Keyword));
        const auto bad = [&] {
            return Fail(in_Line, QStringLiteral("%1 is not well-formed").arg(in_Keyword));
        };
        // False for an index at or past the semicolon, so the tests below can ask for tokens a
        // short statement does not have. Without a text only the kind is compared.
        const auto is = [&](qsizetype k, Token::Kind kind, const char* text = nullptr) {
            return k < end && t[k].Type == kind &&
                   (text == nullptr || t[k].Text == QLatin1String(text));
        };
        if (in_Keyword == QLatin1String("CM_")) {
            if (is(1, Token::String) && end == 2) return true;
            // Comments on nodes and environment variables are accepted for their form but have no
            // place in the database read here.
            if ((is(1, Token::Word, "BU_") || is(1, Token::Word, "EV_")) && is(3, Token::String) &&
                end == 4)
                return true;
            if (is(1, Token::Word, "BO_") && is(2, Token::Word) && is(3, Token::String) &&
                end == 4) {
                const auto key = To_U32(t[2].Text);
                if (key && FBy_Key.contains(*key)) FMessages[FBy_Key[*key]].Comment = t[3].Text;
                return true;
            }
            if (is(1, Token::Word, "SG_") && is(2, Token::Word) && is(3, Token::Word) &&
                is(4, Token::String) && end == 5) {
                if (DBC_Signal* s = Find_Signal(t[2].Text, t[3].Text)) s->Comment = t[4].Text;
                return true;
            }
            return bad();
        }
        if (in_Keyword == QLatin1String("VAL_") || in_Keyword == QLatin1String("VAL_TABLE_")) {
            // VAL_ ID Signal (N "text")* ; VAL_ EnvVar (N "text")* ; VAL_TABLE_ Name (N "text")*
            qsizetype k = 1;
            DBC_Signal* sig = nullptr;
            // A number followed by two more words means a signal's values; otherwise the first
            // word must be the name of an environment variable or table, whose pairs are checked
            // and then dropped.
            if (in_Keyword == QLatin1String("VAL_") && is(1, Token::Word) && is(2, Token::Word) &&
                is(3, Token::Word) && To_U32(t[1].Text)) {
                sig = Find_Signal(t[1].Text, t[2].Text);
                k = 3;
            } else if (is(1, Token::Word) && Is_Name(t[1].Text)) {
                k = 2;
            } else {
                return bad();
            }
            QList<QPair<qint64, QString>> values;
            // Walks number and text in pairs. For VAL_ 100 Gear 0 "P" 1 "R"; it starts at token 3
            // and ends with two pairs. A number without its text fails the statement.
            for (; k < end; k += 2) {
                bool ok = false;
                const qint64 v = t[k].Text.toLongLong(&ok);
                if (!is(k, Token::Word) || !ok || !is(k + 1, Token::String)) return bad();
                values.append({v, t[k + 1].Text});
            }
            // The list is stored only after all pairs were read, and it replaces an earlier one
            // for the same signal.
            if (sig) sig->Values = values;
            return true;
        }
        if (in_Keyword == QLatin1String("SIG_VALTYPE_")) {
            if (!(is(1, Token::Word) && is(2, Token::Word) && is(3, Token::Punct, ":") &&
                  is(4, Token::Word) && end == 5))
                return bad();
            // 0 stands for an integer, 1 for a single and 2 for a double. The two floating types
            // are not told apart, because import refuses both.
            const QString type = t[4].Text;
            if (type != QLatin1String("0") && type != QLatin1String("1") &&
                type != QLatin1String("2"))
                return bad();
            if (DBC_Signal* s = Find_Signal(t[1].Text, t[2].Text))
                s->Float = type != QLatin1String("0");
            return true;
        }
        // Of all attributes only the two that export writes are kept, and only on signals. For
        // those the value is token 5, which makes the semicolon token 6. Other attributes pass
        // once they have a quoted name and something after it.
        if (in_Keyword == QLatin1String("BA_")) {
            if (!is(1, Token::String) || end < 3) return bad();
            if (is(2, Token::Word, "SG_") && end == 6 && is(3, Token::Word) && is(4, Token::Word)) {
                DBC_Signal* s = Find_Signal(t[3].Text, t[4].Text);
                if (s && t[1].Text == Long_Name_Attribute && t[5].Type == Token::String)
                    s->Long_Name = t[5].Text;
                if (s && t[1].Text == Integer_Attribute && t[5].Type == Token::Word)
                    s->Integer = t[5].Text.toInt() != 0 ? 1 : 0;
            }
            return true;
        }
        // Attribute definitions, environment variables, signal groups and the like: read for
        // their form (texts closed, the ';' in place) and skipped.
        return true;
    }
};

int Bit_Byte(int in_Bit) {
    return in_Bit / 8;
}

// Shortest decimal text of a value, in plain notation (the formula language knows no
// exponent); empty when it is not finite.
QString Number_Text(double in_Value) {
    if (!std::isfinite(in_Value)) return {};
    char buf[512];
    // Fixed notation of a double needs at most about 350 characters, for the tiniest values, so
    // the buffer holds every finite one. 1e-7 comes out as 0.0000001.
    const auto r = std::to_chars(buf, buf + sizeof(buf), in_Value, std::chars_format::fixed);
    if (r.ec != std::errc()) return {};
    return QString::fromLatin1(buf, r.ptr - buf);
}

// A single's shortest decimal text: what a value the evaluator computed stands for.
double Shortest_Single(double in_Value) {
    // Rounding to single and reading the shortest text back removes the digits a single adds: 0.1
    // computed as a single is 0.10000000149 as a double, and comes back as 0.1.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<float>(in_Value));
    double out = 0;
    std::from_chars(buf, r.ptr, out);
    return out;
}

// A constant group: (N), or (0-N) for a negative one, as the language has no unary minus.
QString Constant_Group(double in_Value) {
    const QString text = Number_Text(std::fabs(in_Value));
    return in_Value < 0 ? QStringLiteral("(0-%1)").arg(text) : QStringLiteral("(%1)").arg(text);
}

// The part a byte adds to the raw value: its bits of the signal, moved to their place.
QString Byte_Term(QChar in_Var, int in_Mask, int in_Shift) {
    // A whole byte needs no mask. The low four bits of A moved up by 8 give A&15*256; the high
    // four bits moved down to 0 give A&240/16, where the division is exact because the mask has
    // cleared the lower bits. The mask has to be applied before the multiplication or division
    // that follows it.
    QString term(in_Var);
    if (in_Mask != 0xFF) term += QStringLiteral("&%1").arg(in_Mask);
    if (in_Shift > 0) term += QStringLiteral("*%1").arg(1 << in_Shift);
    if (in_Shift < 0) term += QStringLiteral("/%1").arg(1 << -in_Shift);
    return term;
}

// The formula of a signal whose bits lie in bytes in_First (A) and in_First + 1 (B), 0-based.
QString Signal_Formula(const DBC_Signal& in_Signal, int in_First) {
    // Every bit must lie in byte in_First or the one after it, otherwise the index into "parts"
    // leaves the array; the callers make sure of this. Scaling is appended without brackets round
    // the sum, as in (A*256)+(B)/(4), so the text needs an evaluator that applies it to everything
    // before it. DBC_Check_Formula tests the result by computing it.
    const std::vector<int> bits = Signal_Bits(in_Signal);
    struct Part {
        int Mask = 0;
        int Shift = 0;
        int Top = -1; // the highest raw bit in the byte
    };
    std::array<Part, 2> parts{};
    for (int i = 0; i < in_Signal.Length; ++i) {
        const int pos = bits[static_cast<std::size_t>(i)];
        Part& p = parts[static_cast<std::size_t>(Bit_Byte(pos) - in_First)];
        p.Mask |= 1 << (pos % 8);
        // Raw bit number minus bit number in the byte. For a 16-bit Intel signal starting at bit
        // 0, raw bit 8 is bit 0 of B, so B gets a shift of 8.
        p.Shift = i - pos % 8; // the same for every bit of a byte
        p.Top = std::max(p.Top, i);
    }
    // The byte with the most significant bits first: the graph window takes the variable
    // written first as the high byte.
    std::array<int, 2> order = {0, 1};
    // For 16 bits this yields (B*256)+(A) in Intel order and (A*256)+(B) in Motorola order. A byte
    // without bits of the signal keeps Top at -1 and is left out below.
    if (parts[1].Top > parts[0].Top) order = {1, 0};
    QStringList groups;
    for (const int k : order)
        if (parts[static_cast<std::size_t>(k)].Top >= 0) {
            const Part& p = parts[static_cast<std::size_t>(k)];
            groups << QLatin1Char('(') +
                          Byte_Term(k == 0 ? QLatin1Char('A') : QLatin1Char('B'), p.Mask, p.Shift) +
                          QLatin1Char(')');
        }
    QString math = groups.join(QLatin1Char('+'));
    if (in_Signal.Signed) {
        // Two's complement: take 2^length away when the sign bit is set.
        const int pos = bits[static_cast<std::size_t>(in_Signal.Length - 1)];
        const QChar var = Bit_Byte(pos) == in_First ? QLatin1Char('A') : QLatin1Char('B');
        // The sign bit was already added with weight 2^(length-1), and moving it one place further
        // makes it 2^length. For a signed byte the text is (A)-(A&128*2), so 0xFF gives 255 - 256
        // = -1.
        math += QStringLiteral("-(") + Byte_Term(var, 1 << (pos % 8), in_Signal.Length - pos % 8) +
                QLatin1Char(')');
    }
    const double f = in_Signal.Factor;
    if (f != 1) {
        // A factor of 1/N divides by N: exact where 0.1 or 0.125 written out would round.
        const double inverse = 1 / std::fabs(f);
        // 0.1 becomes /(10) and -0.5 becomes /(0-2), while 0.3 has no whole inverse and stays a
        // multiplication. A factor of 0 has an infinite inverse, which the upper limit keeps out
        // of this branch.
        if (std::fabs(f) < 1 && inverse == std::round(inverse) && inverse <= 1e7)
            math += QLatin1Char('/') + Constant_Group(f < 0 ? -inverse : inverse);
        else
            math += QLatin1Char('*') + Constant_Group(f);
    }
    // The offset's sign is written as the operator, so -40 gives -(40), and an offset of 0 adds
    // nothing to the text.
    if (in_Signal.Offset > 0) math += QLatin1Char('+') + Constant_Group(in_Signal.Offset);
    if (in_Signal.Offset < 0) math += QLatin1Char('-') + Constant_Group(-in_Signal.Offset);
    return math;
}

// A computed value against the exact one: within the rounding of the evaluator's singles
// (in_Scale, the size of the terms it adds), and well within one step of the raw value, so
// that no two raw values are shown alike when the database tells them apart.
bool Close_Enough(double in_Got, double in_Want, double in_Scale, double in_Step) {
    if (!std::isfinite(in_Got)) return false;
    const double error = std::fabs(in_Got - in_Want);
    // For raw 65535 with factor 1 the first limit is 65535 / 2^19, about 0.125, and the second is
    // 0.25. With a large offset the first limit grows, and the quarter step then keeps
    // neighbouring values at least half a step apart.
    return error <= in_Scale * std::ldexp(1.0, -19) + 1e-12 && error <= std::fabs(in_Step) / 4;
}

// In 29 bits the last byte, the sender's address, may be anything: 0x18DAF110 counts as an answer
// just as 0x18DAF100 does. In 11 bits the range is 0x7E8 to 0x7EF.
bool Is_OBD_Answer(const DBC_Message& in_Message) {
    if (in_Message.Extended) return (in_Message.ID & 0x1FFFFF00u) == 0x18DAF100u;
    return in_Message.ID >= OBD_Answer_ID && in_Message.ID <= OBD_Answer_ID + 7;
}

// The multiplexor of an OBD-II answer: the PID, byte 2 (0-based) whole.
bool Is_PID_Switch(const DBC_Signal& in_Signal) {
    if (in_Signal.Mux != DBC_Mux::Switch || in_Signal.Length != 8 || in_Signal.Signed) return false;
    const std::vector<int> bits = Signal_Bits(in_Signal);
    // Looking at bit places instead of Start accepts both spellings of the same byte, 16|8 in
    // Intel order and 23|8 in Motorola order.
    return bits.front() == 16 && bits.back() == 23;
}

// Every character that is not an ASCII letter or digit becomes an underscore, and runs of them
// shrink to one: "Oil temp. (C)" gives Oil_temp_C and "4WD" gives _4WD. A name with nothing usable
// takes the fallback. Different texts can give the same name, which the caller has to sort out.
QString C_Name(const QString& in_Text, const QString& in_Fallback) {
    QString out;
    for (const QChar c : in_Text)
        out += (c.isLetterOrNumber() && c.unicode() < 0x80) ? c : QLatin1Char('_');
    out = out.split(QLatin1Char('_'), Qt::SkipEmptyParts).join(QLatin1Char('_'));
    if (out.isEmpty()) return in_Fallback;
    if (out.front().isDigit()) out.prepend(QLatin1Char('_'));
    return out;
}

QString Quoted(const QString& in_Text) {
    QString text = in_Text;
    // Backslashes are doubled first; the other way round, the ones just added before quotes would
    // be doubled too.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // A signal has to fit on one SG_ line for Read_Signal to match it, so line breaks in a unit or
    // name become spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// in_Bits must be the Signal_Bits list of the same signal. Bits that lie beyond the data count as
// 0, so a short frame still gives a value.
qint64 Raw_Of(const DBC_Signal& in_Signal, const std::vector<int>& in_Bits,
              const std::uint8_t* in_Data, qsizetype in_Size) {
    std::uint64_t raw = 0;
    for (int i = 0; i < in_Signal.Length; ++i) {
        const int pos = in_Bits[static_cast<std::size_t>(i)];
        const int byte = Bit_Byte(pos);
        if (byte < in_Size && ((in_Data[byte] >> (pos % 8)) & 1)) raw |= std::uint64_t{1} << i;
    }
    // Subtracting 2^length wraps in unsigned arithmetic and so fills the upper bits: 0xFF in 8
    // bits becomes all ones, which is -1. Length 64 is left out because a shift by 64 is undefined
    // and the cast alone already gives the sign.
    if (in_Signal.Signed && in_Signal.Length < 64 && ((raw >> (in_Signal.Length - 1)) & 1))
        raw -= std::uint64_t{1} << in_Signal.Length;
    return static_cast<qint64>(raw);
}

} // namespace

DBC_Names_Record DBC_Names;

void Kv_DBC_Reset() {
    DBC_Names = {};
}

// The names in use are replaced only after the file was read without error; a failing file leaves
// the earlier ones in place and its message is returned.
QString DBC_Load_Names(const QString& in_Path) {
    DBC_Database db = DBC_Read_File(in_Path);
    if (!db.Error.isEmpty()) return db.Error;
    DBC_Names.Path = in_Path;
    DBC_Names.Database = std::move(db);
    return {};
}

QString DBC_Message_Name(std::uint32_t in_ID) {
    const QList<DBC_Message>& messages = DBC_Names.Database.Messages;
    // An exact identifier wins over a group match, so this pass runs over all messages before the
    // second one starts. It compares the number alone, whether the message is 11- or 29-bit.
    for (const DBC_Message& m : messages)
        if (m.ID == in_ID) return m.Name;
    if (in_ID <= 0x7FF) return {};
    // J1939: bits 8..25 are the parameter group (with the destination of PDU1 groups).
    constexpr std::uint32_t PGN_Mask = 0x03FFFF00u;
    // The mask drops the priority and the source address. A message for 0x18FEF100 therefore also
    // names 0x0CFEF127, the same group from another sender. The first match in file order is
    // taken.
    for (const DBC_Message& m : messages)
        if (m.Extended && (m.ID & PGN_Mask) == (in_ID & PGN_Mask)) return m.Name;
    return {};
}

DBC_Database DBC_Parse(const QString& in_Text) {
    return Parser(in_Text).Run();
}

DBC_Database DBC_Read_File(const QString& in_Path) {
    const File_Read_Result file = File_Read_All(in_Path, File_Cap_DBC);
    DBC_Database db;
    if (file.Status != File_Status::Read) {
        db.Error = File_Read_Message(in_Path, file.Status == File_Status::Missing
                                                  ? QStringLiteral("no such file")
                                                  : file.Reason);
        return db;
    }
    db = DBC_Parse(Decode_Text_File(file.Data));
    // The parser knows only line numbers, so the path is put in front here and the message can be
    // shown as it is.
    if (!db.Error.isEmpty()) db.Error = in_Path + QStringLiteral(": ") + db.Error;
    return db;
}

qint64 DBC_Get_Raw(const DBC_Signal& in_Signal, const QByteArray& in_Data) {
    return Raw_Of(in_Signal, Signal_Bits(in_Signal),
                  reinterpret_cast<const std::uint8_t*>(in_Data.constData()), in_Data.size());
}

double DBC_Get_Value(const DBC_Signal& in_Signal, qint64 in_Raw) {
    return static_cast<double>(in_Raw) * in_Signal.Factor + in_Signal.Offset;
}

bool DBC_Check_Formula(const DBC_Signal& in_Signal, std::uint8_t in_Byte, const QString& in_Math) {
    // The length limit also bounds the work: every raw value is tried, at most 65536 of them, with
    // up to two settings of the other bits.
    if (in_Byte < 1 || in_Byte > Device_Bytes || in_Signal.Length > 16) return false;
    const std::vector<int> bits = Signal_Bits(in_Signal);
    if (std::any_of(bits.begin(), bits.end(), [](int b) { return Bit_Byte(b) >= Device_Bytes; }))
        return false;
    // The bits of the two bytes the formula reads that are not the signal's: the formula
    // must leave them out, so they are tried clear and set.
    int others = 0xFFFF;
    // Starts with all 16 bits of A and B and removes the signal's own. For a signal in A's low
    // four bits 0xFFF0 remains, and the second round checks that A = 0xF5 gives the same as A =
    // 0x05. When nothing remains one round is enough.
    for (const int pos : bits) {
        const int k = Bit_Byte(pos) - (in_Byte - 1);
        if (k == 0 || k == 1) others &= ~(1 << (k * 8 + pos % 8));
    }
    const int count = 1 << in_Signal.Length;
    for (int fill = 0; fill < (others != 0 ? 2 : 1); ++fill) {
        for (int r = 0; r < count; ++r) {
            std::array<std::uint8_t, Device_Bytes> data{};
            data.fill(fill ? 0xFF : 0x00);
            for (int i = 0; i < in_Signal.Length; ++i) {
                const int pos = bits[static_cast<std::size_t>(i)];
                const auto mask = static_cast<std::uint8_t>(1 << (pos % 8));
                std::uint8_t& byte = data[static_cast<std::size_t>(Bit_Byte(pos))];
                byte = ((r >> i) & 1) ? (byte | mask) : (byte & ~mask);
            }
            const std::uint8_t a = data[in_Byte - 1];
            // An entry at byte 8 has no following byte, so B is taken as 0.
            const std::uint8_t b = in_Byte < Device_Bytes ? data[in_Byte] : 0;
            // The raw value is read back from the bytes and not taken from the counter, so that
            // signed signals get their negative values.
            const qint64 raw = Raw_Of(in_Signal, bits, data.data(), Device_Bytes);
            const double want = DBC_Get_Value(in_Signal, raw);
            const double scale = std::fabs(static_cast<double>(raw) * in_Signal.Factor) +
                                 std::fabs(in_Signal.Offset);
            if (!Close_Enough(Calc_Formula_Value(in_Math, a, b), want, scale, in_Signal.Factor))
                return false;
        }
    }
    return true;
}

// An empty Reason means that the signal can be imported. The tests run in order and the first that
// applies gives the Reason; names and unit are filled in before that, so a refused signal can
// still be listed. The signal needs at least one bit, as the parser guarantees, because the lowest
// and highest places are read without a test.
DBC_Import DBC_Get_Import(const DBC_Message& in_Message, const DBC_Signal& in_Signal, bool in_OBD) {
    DBC_Import imp;
    imp.Message = in_Message.Name;
    imp.Signal = in_Signal.Name;
    imp.Name = in_Signal.Long_Name.isEmpty() ? in_Signal.Name : in_Signal.Long_Name;
    imp.Dim = in_Signal.Unit;
    const std::vector<int> bits = Signal_Bits(in_Signal);
    const int first = Bit_Byte(*std::min_element(bits.begin(), bits.end()));
    const int last = Bit_Byte(*std::max_element(bits.begin(), bits.end()));

    bool pid = false;
    // A multiplexed value counts as a PID only when the message really switches on the PID byte
    // and the value fits in one byte.
    if (in_Signal.Mux == DBC_Mux::Value && Is_OBD_Answer(in_Message))
        pid = std::any_of(in_Message.Signals.begin(), in_Message.Signals.end(), Is_PID_Switch) &&
              in_Signal.Mux_Value >= 0 && in_Signal.Mux_Value <= 0xFF;

    if (in_Signal.Float) {
        imp.Reason = QStringLiteral("floating-point value");
    } else if (in_Signal.Length > 16) {
        imp.Reason = QStringLiteral("%1 bits: the device reports two bytes").arg(in_Signal.Length);
    } else if (last >= in_Message.Size) {
        imp.Reason = QStringLiteral("lies beyond the message's %1 bytes").arg(in_Message.Size);
    } else if (last >= Device_Bytes) {
        imp.Reason = QStringLiteral("lies beyond byte 8");
    } else if (last - first > 1) {
        imp.Reason =
            QStringLiteral("crosses %1 bytes: the device reports two").arg(last - first + 1);
    } else if (in_OBD && Is_OBD_Answer(in_Message) && Is_PID_Switch(in_Signal)) {
        imp.Reason = QStringLiteral("the PID itself: each PID's values are signals of their own");
    } else if (in_OBD && !pid) {
        imp.Reason =
            QStringLiteral("not a PID of an OBD-II answer: the OBD connector asks for PIDs");
    } else if (in_Signal.Mux == DBC_Mux::Value && !in_OBD) {
        imp.Reason = QStringLiteral("multiplexed: sent only when the multiplexor is %1")
                         .arg(in_Signal.Mux_Value);
    } else if (pid && (first < 3 || last > 4)) {
        imp.Reason = QStringLiteral("not in the two bytes after the PID");
    }
    if (!imp.Reason.isEmpty()) return imp;

    // The device reads A at the first byte, B after it; the OBD answer's value starts at byte 4.
    const int a_byte = pid ? 3 : first;
    imp.Code =
        pid ? OBD_Code | (static_cast<std::uint32_t>(in_Signal.Mux_Value) << 8) : in_Message.ID;
    imp.Byte = static_cast<std::uint8_t>(a_byte + 1);
    imp.Math = Signal_Formula(in_Signal, a_byte);
    // The attribute decides when the file gave one. Otherwise whole factor and offset mean whole
    // values: factor 1 with offset -40 is an integer, factor 0.5 is not.
    imp.Int = in_Signal.Integer >= 0 ? in_Signal.Integer != 0
                                     : in_Signal.Factor == std::round(in_Signal.Factor) &&
                                           in_Signal.Offset == std::round(in_Signal.Offset);
    // Comes last because it needs the finished formula. An import refused here has its code and
    // formula filled in already, so callers must go by Reason and not by an empty Math.
    if (!DBC_Check_Formula(in_Signal, imp.Byte, imp.Math))
        imp.Reason =
            QStringLiteral("its factor and offset are beyond what a formula computes exactly");
    return imp;
}

QList<DBC_Import> DBC_Get_Imports(const DBC_Database& in_Database, bool in_OBD) {
    QList<DBC_Import> list;
    for (const DBC_Message& m : in_Database.Messages)
        for (const DBC_Signal& s : m.Signals)
            list.append(DBC_Get_Import(m, s, in_OBD));
    return list;
}

// All or nothing: when the entries do not fit, the table stays as it was. Reason is not looked at,
// so the caller has to pass only imports without one.
QString DBC_Append_Imports(const QList<DBC_Import>& in_Imports, CMD_Data_Record& io_Table) {
    const int room = OBD_Command_Max - io_Table.Cnt;
    if (in_Imports.size() > room)
        return QStringLiteral("Entries chosen: %1; the command table has room for %2 more.")
            .arg(in_Imports.size())
            .arg(room);
    for (const DBC_Import& imp : in_Imports) {
        // The count is raised first because entries are numbered from 1; the new count is the new
        // entry's number.
        const int n = ++io_Table.Cnt;
        io_Table.Code[n] = imp.Code;
        io_Table.Byte[n] = imp.Byte;
        io_Table.Name[n] = imp.Name;
        io_Table.Math[n] = imp.Math;
        io_Table.Dim[n] = imp.Dim;
        io_Table.Int[n] = imp.Int;
        io_Table.Osc[n] = 0;
    }
    return {};
}

namespace {

// A window of the two bytes an entry reads: bit k is bit k of A (k < 8) or of B (k >= 8).
float Window_Value(const QString& in_Math, int in_Window) {
    return Calc_Formula_Value(in_Math, static_cast<std::uint8_t>(in_Window & 0xFF),
                              static_cast<std::uint8_t>(in_Window >> 8));
}

// The bits of the window the formula's value depends on, each tried with the others clear
// and with them set.
int Formula_Bits(const QString& in_Math) {
    int used = 0;
    // One base is not enough: in A*B a single flipped bit changes nothing while the other byte is
    // 0, but it does when the rest is set. The negated comparison below also counts a result that
    // is not a number as a change.
    for (const int base : {0, 0xFFFF}) {
        const float v = Window_Value(in_Math, base);
        for (int k = 0; k < 16; ++k)
            if (!(Window_Value(in_Math, base ^ (1 << k)) == v)) used |= 1 << k;
    }
    return used;
}

// The window's bits numbered as Motorola's order reads them: A's bit 7 first, B's bit 0 last.
int Motorola_Order(int in_Bits) {
    // A's bit 7 becomes 0, A's bit 0 becomes 7 and B's bit 0 becomes 15. Motorola fields thus turn
    // into plain runs: A's bits 3 to 0 followed by all of B map to 4 to 15.
    int out = 0;
    for (int k = 0; k < 16; ++k)
        if ((in_Bits >> k) & 1) out |= 1 << ((k / 8) * 8 + 7 - k % 8);
    return out;
}

// True when the bits are one run; out_Low: its first bit, out_Length: its bits.
bool Is_Run(int in_Bits, int& out_Low, int& out_Length) {
    // in_Bits must not be 0, since the shift below would then be as wide as the type; the callers
    // test for that. 0x0FF0 gives low 4 and length 8 and is a run, while 0x0F0F also has eight
    // bits but is not.
    out_Low = std::countr_zero(static_cast<unsigned>(in_Bits));
    out_Length = std::popcount(static_cast<unsigned>(in_Bits));
    return (in_Bits >> out_Low) == (1 << out_Length) - 1;
}

// Factors near in_Value: the single it stands for, 1/N as the import writes a fraction, then
// in_Value to 1, 2 ... 9 significant digits, as a database may have had it.
std::vector<double> Factor_Candidates(double in_Value) {
    // An empty list for 0 or a value that is not finite means that no signal is tried for that
    // slope.
    std::vector<double> out;
    if (!std::isfinite(in_Value) || in_Value == 0) return out;
    out.push_back(Shortest_Single(in_Value));
    // The size test keeps the rounded inverse at 1 or more, so there is no division by 0. A
    // measured 0.33333334 gives exactly 1/3.
    if (std::fabs(in_Value) < 1) out.push_back(1 / std::round(1 / in_Value));
    for (int digits = 1; digits <= 9; ++digits) {
        char buf[64];
        const auto r =
            std::to_chars(buf, buf + sizeof(buf), in_Value, std::chars_format::general, digits);
        double v = 0;
        std::from_chars(buf, r.ptr, v);
        out.push_back(v);
    }
    return out;
}

// The signal a formula reads from the window of the entry's first byte in_Byte (1-based):
// its bits as one field in either byte order, signed or not, with the factor and offset that
// give the formula's value over every raw value. Of several that fit, the one the import
// writes as this very text, so that a table the import made comes back as it was; else the
// first, its factor the one the formula computes.
std::optional<DBC_Signal> Formula_Signal(const QString& in_Math, int in_Byte, QString& out_Reason) {
    const int a_pos = (in_Byte - 1) * 8;
    const int used = Formula_Bits(in_Math);
    std::vector<DBC_Signal> layouts;
    int low = 0;
    int length = 0;
    // A field inside one byte or counting up from A to B. When both bytes are used in full, this
    // and the Motorola layout both apply, and the comparison of values below picks the one that
    // fits.
    if (used != 0 && Is_Run(used, low, length)) {
        DBC_Signal s;
        s.Start = a_pos + low;
        s.Length = length;
        layouts.push_back(s);
    }
    // Within one byte both orders read the same bits alike.
    if ((used & 0xFF) != 0 && (used & 0xFF00) != 0 && Is_Run(Motorola_Order(used), low, length)) {
        DBC_Signal s;
        s.Intel = false;
        // Turns the Motorola number back into a frame position, which is the signal's most
        // significant bit: low = 4 is A's bit 3.
        s.Start = a_pos + (low / 8) * 8 + 7 - low % 8;
        s.Length = length;
        layouts.push_back(s);
    }
    // A formula whose value never changes gets past this test with no layout at all and ends with
    // the "not linear" reason.
    if (used != 0 && layouts.empty()) {
        out_Reason = QStringLiteral("its formula reads bits that are not next to each other");
        return std::nullopt;
    }
    std::optional<DBC_Signal> found;
    for (const DBC_Signal& layout : layouts) {
        const std::vector<int> bits = Signal_Bits(layout);
        // Evaluates the formula for one raw value by putting its bits where the layout has them,
        // with all others clear. A negative raw value works too, as its low bits are already in
        // two's complement.
        const auto value = [&](qint64 in_Raw) {
            int window = 0;
            for (int i = 0; i < layout.Length; ++i)
                if ((static_cast<std::uint64_t>(in_Raw) >> i) & 1)
                    window |= 1 << (bits[static_cast<std::size_t>(i)] - a_pos);
            return static_cast<double>(Window_Value(in_Math, window));
        };
        for (const bool is_signed : {false, true}) {
            DBC_Signal s = layout;
            s.Signed = is_signed;
            // The raw value farthest from 0: all bits set, or the sign bit alone.
            const qint64 far =
                is_signed ? -(qint64{1} << (s.Length - 1)) : (qint64{1} << s.Length) - 1;
            const qint64 near = is_signed ? (qint64{1} << (s.Length - 1)) - 1 : 0;
            s.Offset = Shortest_Single(value(0));
            // The value at raw 0 is the offset and the slope is the factor. A*0.75-48 gives -48 at
            // 0 and 143.25 at 255, so the slope is 191.25 / 255 = 0.75.
            for (const double factor : Factor_Candidates((value(far) - s.Offset) / far)) {
                s.Factor = factor;
                const bool same = Signal_Formula(s, in_Byte - 1) == in_Math;
                // Once a fit is known, only a candidate that reproduces the text exactly can still
                // replace it, so the costly check over all raw values is skipped for the others.
                if ((found && !same) ||
                    !DBC_Check_Formula(s, static_cast<std::uint8_t>(in_Byte), in_Math))
                    continue;
                // To the precision the values are shown in, without a double's last digits.
                const double at_far = Shortest_Single(s.Offset + factor * far);
                const double at_near = Shortest_Single(s.Offset + factor * near);
                s.Minimum = std::min(at_far, at_near);
                s.Maximum = std::max(at_far, at_near);
                if (same) return s;
                if (!found) found = s;
            }
        }
    }
    if (!found) out_Reason = QStringLiteral("its formula is not linear in the raw value");
    return found;
}

} // namespace

// Works in two steps: first each entry becomes a signal or a reason and is grouped by message,
// then the text is written. The grouping has to come first because entries of one identifier may
// be scattered over the table, while their SG_ lines must follow a single BO_.
DBC_Export DBC_Get_Export(const CMD_Data_Record& in_Table, bool in_OBD) {
    DBC_Export out;
    struct Entry_Signal {
        DBC_Signal Signal;
        int Entry = 0;
    };
    // Messages by the key written in BO_ (the extended flag included), in order of first use.
    std::map<std::uint32_t, QList<Entry_Signal>> messages;
    // The map sorts by key, so the order in which identifiers first appear has to be remembered
    // separately.
    QList<std::uint32_t> order;
    // The count is a byte and could say up to 255, more than the arrays hold.
    const int cnt = std::min<int>(in_Table.Cnt, OBD_Command_Max);
    for (int n = 1; n <= cnt; ++n) {
        // A device's code the table lacks is not the user's signal.
        if (in_Table.Run_Only[n]) continue;
        DBC_Export_Item item;
        item.Entry = n;
        const QString& math = in_Table.Math[n];
        const std::uint32_t code = in_Table.Code[n];
        const int byte = in_OBD ? 4 : in_Table.Byte[n];
        // Clears the PID bits before comparing: 0x02010C00 and 0x02010D00 both pass, a code of
        // another mode does not.
        if (in_OBD && (code & 0xFFFF00FFu) != OBD_Code) {
            item.Reason = QStringLiteral("not a mode 01 PID");
        } else if (!in_OBD && code > 0x1FFFFFFFu) {
            item.Reason = QStringLiteral("its code is not an 11- or 29-bit identifier");
        } else if (byte < 1 || byte > Device_Bytes) {
            item.Reason = QStringLiteral("first byte %1 is not one of 1 to 8").arg(byte);
        } else if (!math.contains(QLatin1Char('A')) && !math.contains(QLatin1Char('B'))) {
            item.Reason = QStringLiteral("its formula reads no byte");
        } else if (math.contains(QLatin1Char('B')) && byte == Device_Bytes) {
            item.Reason = QStringLiteral("its formula reads beyond byte 8");
        }
        DBC_Signal sig;
        if (item.Reason.isEmpty()) {
            if (const auto s = Formula_Signal(math, byte, item.Reason)) {
                sig = *s;
                sig.Unit = in_Table.Dim[n];
                sig.Long_Name = in_Table.Name[n];
                sig.Integer = in_Table.Int[n] ? 1 : 0;
                if (in_OBD) {
                    sig.Mux = DBC_Mux::Value;
                    sig.Mux_Value = static_cast<int>((code >> 8) & 0xFF);
                }
            }
        }
        // Added whether or not a signal was found, so the caller can report the refused entries
        // with their reason.
        out.Items.append(item);
        if (!item.Reason.isEmpty()) continue;
        // The table has no mark for 29-bit identifiers, so the size of the number decides:
        // 0x18FEF100 gets the flag, 0x123 does not. On the OBD connector all entries share one
        // message and are told apart by their multiplexor value.
        const std::uint32_t key = in_OBD          ? OBD_Answer_ID
                                  : code > 0x7FFu ? (code | Extended_Flag)
                                                  : code;
        if (!messages.count(key)) order.append(key);
        messages[key].append({sig, n});
    }

    QString text =
        QStringLiteral("VERSION \"\"\n\n\nNS_ "
                       ":\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tBA_DEF_DEF_\n\tSIG_VALTYPE_\n\n"
                       "BS_:\n\nBU_:\n\n");
    QStringList attributes;
    for (const std::uint32_t key : order) {
        const std::uint32_t id = key & ~Extended_Flag;
        const bool extended = (key & Extended_Flag) != 0;
        const QString name =
            in_OBD ? QStringLiteral("OBD2_Answer")
                   : QStringLiteral("ID_") + QStringLiteral("%1")
                                                 .arg(id, extended ? 8 : 3, 16, QLatin1Char('0'))
                                                 .toUpper();
        text += QStringLiteral("BO_ %1 %2: 8 Vector__XXX\n").arg(key).arg(name);
        // This switch is what lets an import recognise the message as PID answers; without it each
        // of the values would be refused.
        if (in_OBD) text += QStringLiteral(" SG_ PID M : 16|8@1+ (1,0) [0|255] \"\" Vector__XXX\n");
        // Reserved from the start so that an entry called "PID" can't take the name of the switch.
        QSet<QString> used{QStringLiteral("PID")};
        for (Entry_Signal& es : messages[key]) {
            DBC_Signal& s = es.Signal;
            s.Name = C_Name(s.Long_Name, QStringLiteral("Entry_%1").arg(es.Entry));
            // Of two entries called "Speed", numbers 2 and 5, the first keeps the name and the
            // other becomes Speed_5.
            if (used.contains(s.Name)) s.Name += QStringLiteral("_%1").arg(es.Entry);
            used.insert(s.Name);
            const QString mux =
                s.Mux == DBC_Mux::Value ? QStringLiteral(" m%1").arg(s.Mux_Value) : QString();
            // The unit is filled in by the last call, together with the numbers, so a percent sign
            // in it is not taken for a place marker.
            text += QStringLiteral(" SG_ %1%2 : %3|%4@%5%6 (%7,%8) [%9|%10] %11 Vector__XXX\n")
                        .arg(s.Name, mux)
                        .arg(s.Start)
                        .arg(s.Length)
                        .arg(s.Intel ? 1 : 0)
                        .arg(s.Signed ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(Number_Text(s.Factor), Number_Text(s.Offset), Number_Text(s.Minimum),
                             Number_Text(s.Maximum), Quoted(s.Unit));
            // Written only when the signal name had to differ from the entry's name; otherwise
            // import gets the same name from the signal itself.
            if (s.Long_Name != s.Name)
                attributes << QStringLiteral("BA_ \"%1\" SG_ %2 %3 %4;\n")
                                  .arg(Long_Name_Attribute)
                                  .arg(key)
                                  .arg(s.Name, Quoted(s.Long_Name));
            attributes << QStringLiteral("BA_ \"%1\" SG_ %2 %3 %4;\n")
                              .arg(Integer_Attribute)
                              .arg(key)
                              .arg(s.Name)
                              .arg(s.Integer);
        }
        text += QLatin1Char('\n');
    }
    // Attribute values were collected apart so that they can follow both their definitions and all
    // messages. The reader looks a signal up when it meets the value, so a value ahead of its
    // message would be lost.
    text += QStringLiteral("BA_DEF_ SG_ \"%1\" STRING ;\n").arg(Long_Name_Attribute);
    text += QStringLiteral("BA_DEF_ SG_ \"%1\" INT 0 1;\n").arg(Integer_Attribute);
    text += QStringLiteral("BA_DEF_DEF_ \"%1\" \"\";\n").arg(Long_Name_Attribute);
    text += QStringLiteral("BA_DEF_DEF_ \"%1\" 0;\n").arg(Integer_Attribute);
    text += attributes.join(QString());
    out.Text = text;
    return out;
}

// Text that fits Windows-1252 is written in that code page; one character outside it switches the
// whole file to UTF-8. Returns an empty text when saved, else the message.
QString DBC_Save_File(const QString& in_Path, const QString& in_Text) {
    const std::optional<QByteArray> cp1252 = Encode_Windows_1252(in_Text);
    const QString reason = File_Save_All(in_Path, cp1252 ? *cp1252 : in_Text.toUtf8());
    return reason.isEmpty() ? QString() : File_Save_Message(in_Path, reason);
}

// Goes by the file name without its last extension, ignoring case. It is an OBD file when a
// default row of that name is not marked as a bus.
bool DBC_Is_OBD_File(const QString& in_Path) {
    const QString name = QFileInfo(in_Path).completeBaseName();
    return std::any_of(CFG_Default.begin(), CFG_Default.end(), [&](const CFG_Default_Record& row) {
        return !row.Bus && name.compare(row.FileName, Qt::CaseInsensitive) == 0;
    });
}

QString DBC_Skipped_Line(const DBC_Import& in_Import) {
    return in_Import.Message + QLatin1Char('.') + in_Import.Signal + QStringLiteral(": ") +
           in_Import.Reason;
}

namespace {

// On the OBD connector the value is always at byte 4, whatever the file holds.
QString Entry_Line(const CMD_Data_Record& in_Table, int in_Entry, bool in_OBD) {
    QString line = QStringLiteral("%1 byte %2  %3")
                       .arg(LW2Hex(in_Table.Code[in_Entry]))
                       .arg(in_OBD ? 4 : in_Table.Byte[in_Entry])
                       .arg(in_Table.Name[in_Entry]);
    if (!in_Table.Dim[in_Entry].isEmpty())
        line += QStringLiteral(" (%1)").arg(in_Table.Dim[in_Entry]);
    return line + QStringLiteral(": ") + in_Table.Math[in_Entry];
}

// The command file's table; a missing file is an empty table.
bool Read_Command_File(const QString& in_Path, CMD_Data_Record& out_Table, QString& out_Error) {
    const TIniFile ini(in_Path);
    if (ini.Load_Status() == File_Status::Failed) {
        out_Error = File_Read_Message(in_Path, ini.Error());
        return false;
    }
    CMD_Read_Table(ini, out_Table);
    return true;
}

} // namespace

// Nothing is written until the database was read, the command file was read and all importable
// signals were found to fit. Skipped signals stay in the report even when a later step fails,
// while Done is filled only after a successful save.
DBC_Report DBC_Import_File(const QString& in_Database, const QString& in_Command_File,
                           bool in_OBD) {
    DBC_Report report;
    const DBC_Database db = DBC_Read_File(in_Database);
    if (!db.Error.isEmpty()) {
        report.Error = db.Error;
        return report;
    }
    CMD_Data_Record table;
    if (!Read_Command_File(in_Command_File, table, report.Error)) return report;
    QList<DBC_Import> chosen;
    for (const DBC_Import& imp : DBC_Get_Imports(db, in_OBD)) {
        if (imp.Reason.isEmpty())
            chosen.append(imp);
        else
            report.Skipped << DBC_Skipped_Line(imp);
    }
    // Remembers where the new entries begin, since the append raises the count. Both the save and
    // the report cover just these.
    const int first = table.Cnt + 1;
    report.Error = DBC_Append_Imports(chosen, table);
    // With nothing to import the command file is not touched, nor made when it does not exist. The
    // last argument has the Byte key written only for the internal bus, as the OBD byte is fixed.
    if (report.Error.isEmpty() && !chosen.isEmpty())
        report.Error = CMD_Save_Entries(in_Command_File, table, first, !in_OBD);
    if (!report.Error.isEmpty()) return report;
    for (int n = first; n <= table.Cnt; ++n)
        report.Done << Entry_Line(table, n, in_OBD);
    return report;
}

DBC_Report DBC_Export_File(const QString& in_Command_File, const QString& in_Database,
                           bool in_OBD) {
    DBC_Report report;
    CMD_Data_Record table;
    if (!Read_Command_File(in_Command_File, table, report.Error)) return report;
    // A command file that is not there reads as an empty table without an error, so this test
    // keeps an empty database from being written in its place.
    if (!QFileInfo(in_Command_File).isFile()) {
        report.Error = File_Read_Message(in_Command_File, QStringLiteral("no such file"));
        return report;
    }
    const DBC_Export exported = DBC_Get_Export(table, in_OBD);
    report.Error = DBC_Save_File(in_Database, exported.Text);
    if (!report.Error.isEmpty()) return report;
    // The lines are made after the save, so Done names only entries that are really in the file;
    // run-time entries appear in neither list.
    for (const DBC_Export_Item& item : exported.Items) {
        const QString line =
            QStringLiteral("entry %1 %2").arg(item.Entry).arg(table.Name[item.Entry]);
        if (item.Reason.isEmpty())
            report.Done << Entry_Line(table, item.Entry, in_OBD);
        else
            report.Skipped << line + QStringLiteral(": ") + item.Reason;
    }
    return report;
}
