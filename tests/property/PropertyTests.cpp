// Property tests: the string and size helpers against properties their results must have and
// simple reference versions, over many random inputs and buffer sizes, with guard bytes
// around every output buffer.
#include "Processor.h"
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"
#include "Vextal_String.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <stdlib.h>
#include <vector>
#include <string>
#include <string.h>

namespace {

const char GUARD = '\x5A';
const int GUARD_LEN = 16;

// An output buffer of iSize bytes with guard bytes on both sides.
struct GuardedBuffer {
    std::string storage;
    int iSize;
    explicit GuardedBuffer(int size) : storage((size_t)(size + 2 * GUARD_LEN), GUARD), iSize(size)
    {
    }
    char* Data() { return &storage[GUARD_LEN]; }
    bool GuardsIntact() const
    {
        for (int i = 0; i < GUARD_LEN; i++)
            if (storage[(size_t)i] != GUARD || storage[(size_t)(GUARD_LEN + iSize + i)] != GUARD)
                return false;
        return true;
    }
};

// Why a grouped text breaks the grouping rule, or "" when it keeps it: with the commas taken
// out it is the plain text again; the piece after the last point (or the whole text without
// one) has no comma; every piece before a point is cut by commas into groups of three
// characters counted from the point, the leftmost group holding one to three (a sign counts
// as a character).
std::string GroupingFault(const std::string& plain, const std::string& grouped)
{
    std::string withoutCommas;
    for (char x : grouped)
        if (x != ',')
            withoutCommas += x;
    if (withoutCommas != plain)
        return "the commas taken out do not give back the plain text";
    size_t lastPoint = grouped.rfind('.');
    if (lastPoint == std::string::npos)
        return grouped.find(',') == std::string::npos ? "" : "a comma without a point";
    if (grouped.find(',', lastPoint) != std::string::npos)
        return "a comma after the last point";
    size_t pieceStart = 0;
    while (pieceStart <= lastPoint) {
        size_t point = grouped.find('.', pieceStart);
        std::string piece = grouped.substr(pieceStart, point - pieceStart);
        std::vector<size_t> groups;
        size_t groupStart = 0;
        for (size_t comma; (comma = piece.find(',', groupStart)) != std::string::npos;
             groupStart = comma + 1)
            groups.push_back(comma - groupStart);
        groups.push_back(piece.size() - groupStart);
        if (groups.size() > 1 && (groups[0] < 1 || groups[0] > 3))
            return "the leftmost group of [" + piece + "] is not one to three long";
        if (groups.size() == 1 && groups[0] > 3)
            return "no comma in [" + piece + "]";
        for (size_t i = 1; i < groups.size(); i++)
            if (groups[i] != 3)
                return "a group of [" + piece + "] is not three long";
        pieceStart = point + 1;
    }
    return "";
}

std::string ReferenceRTrim(const std::string& in)
{
    size_t end = in.size();
    while (end > 0 && strchr("\t\n\r ", in[end - 1]) != nullptr)
        end--;
    return in.substr(0, end);
}

std::string ReferenceLTrim(const std::string& in)
{
    size_t start = 0;
    while (start < in.size() && strchr("\t\n\r ", in[start]) != nullptr)
        start++;
    return in.substr(start);
}

std::string RandomText(std::mt19937& rng, const char* pszAlphabet, int iMaxLen)
{
    std::uniform_int_distribution<int> len(0, iMaxLen);
    std::uniform_int_distribution<size_t> pick(0, strlen(pszAlphabet) - 1);
    std::string text((size_t)len(rng), ' ');
    for (char& c : text)
        c = pszAlphabet[pick(rng)];
    return text;
}

}  // namespace

TEST(Property, FormatDoubleStringGroupsOnlyLeftOfThePoint)
{
    std::mt19937 rng(20261217);
    for (int n = 0; n < 20000; n++) {
        std::string in = RandomText(rng, "0123456789.-", 40);
        // Room for any grouping of the input.
        GuardedBuffer out((int)(2 * in.size()) + 1);
        FormatDoubleString(out.Data(), out.iSize, in.c_str());
        std::string grouped = out.Data();
        ASSERT_EQ("", GroupingFault(in, grouped)) << "input " << in << ", output " << grouped;
        ASSERT_TRUE(out.GuardsIntact()) << "input " << in;

        // The exact fit, result and terminator, is enough.
        GuardedBuffer exact((int)grouped.size() + 1);
        FormatDoubleString(exact.Data(), exact.iSize, in.c_str());
        ASSERT_EQ(grouped, std::string(exact.Data())) << "input " << in;
        ASSERT_TRUE(exact.GuardsIntact()) << "input " << in;
    }
}

TEST(Property, TrimsMatchReference)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; n++) {
        std::string in = RandomText(rng, " \t\r\n\v\fab", 24);
        std::string buf = in;
        int iLen = RTrim(&buf[0], (int)in.size());
        std::string expected = in.empty() ? in : ReferenceRTrim(in);
        ASSERT_EQ(expected, std::string(buf.c_str())) << "RTrim of [" << in << "]";
        ASSERT_EQ((int)expected.size(), iLen);

        buf = in;
        iLen = LTrim(&buf[0]);
        expected = ReferenceLTrim(in);
        ASSERT_EQ(expected, std::string(buf.c_str())) << "LTrim of [" << in << "]";
        ASSERT_EQ((int)expected.size(), iLen);
    }
}

TEST(Property, BoundedCopiesNeverPassTheSize)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> size(1, 48);
    for (int n = 0; n < 20000; n++) {
        std::string a = RandomText(rng, "abc%d ", 40);
        std::string b = RandomText(rng, "xyz%s\t", 40);
        GuardedBuffer out(size(rng));
        bool bFits = CopyText(out.Data(), out.iSize, a.c_str());
        ASSERT_EQ(a.substr(0, (size_t)out.iSize - 1), std::string(out.Data()));
        ASSERT_EQ(a.size() < (size_t)out.iSize, bFits);
        std::string before = out.Data();
        bFits = AppendText(out.Data(), out.iSize, b.c_str());
        std::string whole = (before + b).substr(0, (size_t)out.iSize - 1);
        ASSERT_EQ(whole, std::string(out.Data())) << a << "|" << b << " size " << out.iSize;
        // True when all of the appended text fit.
        ASSERT_EQ((before + b).size() < (size_t)out.iSize, bFits);
        bFits = FormatText(out.Data(), out.iSize, "[%s|%s]", a.c_str(), b.c_str());
        std::string formatted = "[" + a + "|" + b + "]";
        ASSERT_EQ(formatted.substr(0, (size_t)out.iSize - 1), std::string(out.Data()));
        ASSERT_EQ(formatted.size() < (size_t)out.iSize, bFits);
        ASSERT_TRUE(out.GuardsIntact());
    }
}

TEST(Property, FormatByteSizeTakesTheLargestUnitReachedAndStaysInBounds)
{
    std::mt19937_64 rng(4242);
    std::uniform_int_distribution<int> shift(0, 63);
    std::uniform_int_distribution<int> precision(-8, 8);
    std::uniform_int_distribution<int> size(1, 70);
    const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    for (int n = 0; n < 20000; n++) {
        // Values spread over every magnitude, negatives included.
        int64_t v = (int64_t)(rng() >> shift(rng));
        if (n % 7 == 0)
            v = -v;
        int p = precision(rng);

        GuardedBuffer wide(64);
        FormatByteSize(v, p, wide.Data(), wide.iSize);
        ASSERT_TRUE(wide.GuardsIntact());
        std::string text = wide.Data();
        SCOPED_TRACE(std::to_string(v) + " precision " + std::to_string(p) + ": " + text);

        // A grouped number, one blank, a unit.
        size_t blank = text.rfind(' ');
        ASSERT_NE(std::string::npos, blank);
        std::string number = text.substr(0, blank), unitText = text.substr(blank + 1);
        int unit = -1;
        for (int u = 0; u < 6; u++)
            if (unitText == units[u])
                unit = u;
        ASSERT_NE(-1, unit);
        std::string plain;
        for (char x : number)
            if (x != ',')
                plain += x;
        ASSERT_EQ("", GroupingFault(plain, number));

        // The unit is the largest one the value reaches; a negative value counts in bytes.
        if (v < 0) {
            ASSERT_EQ(0, unit);
        } else {
            // Bytes begin at 0.
            ASSERT_GE((uint64_t)v, unit == 0 ? 0 : (uint64_t)1 << (10 * unit))
                << "a unit the value does not reach";
            if (unit < 5) {
                ASSERT_LT((uint64_t)v, (uint64_t)1 << (10 * (unit + 1)))
                    << "a larger unit is reached";
            }
        }

        // As many decimals as the precision asks, none for bytes asked with a negative one.
        size_t point = plain.find('.');
        size_t decimals = point == std::string::npos ? 0 : plain.size() - point - 1;
        size_t wanted = (unit == 0 && p < 0) ? 0 : (size_t)(p < 0 ? -p : p);
        ASSERT_EQ(wanted, decimals);
        // The number times the unit gives back the value, to within half its last decimal.
        double dUnit = ldexp(1.0, 10 * unit);
        double dError = fabs(strtod(plain.c_str(), nullptr) * dUnit - (double)v);
        ASSERT_LE(dError, 0.5 * pow(10.0, -(double)wanted) * dUnit + fabs((double)v) * 1e-15);

        // Any size: terminated inside, nothing written past it.
        GuardedBuffer narrow(size(rng));
        FormatByteSize(v, p, narrow.Data(), narrow.iSize);
        ASSERT_LT(strnlen(narrow.Data(), (size_t)narrow.iSize + 1), (size_t)narrow.iSize);
        ASSERT_TRUE(narrow.GuardsIntact()) << v << " precision " << p << " size " << narrow.iSize;
    }
}

// Sizes and the clock speed are made from integers; reports have always printed them from a
// double (and the clock from a float) with "%.Nf". This test program's own snprintf is the
// C99 one of the compiler's runtime that the program used for that: every digit must agree.
TEST(Property, IntegerDecimalsMatchTheFloatingPointPrinting)
{
    std::mt19937_64 rng(2323);
    std::uniform_int_distribution<int> shift(0, 63);
    std::uniform_int_distribution<int> precision(-25, 25);
    for (int n = 0; n < 40000; n++) {
        int64_t v = (int64_t)(rng() >> shift(rng));
        if (n % 5 == 0)
            v = -v;
        // Sixteenths of a unit: exact ties for none, one and two decimals (x.5, x.25,
        // x.125), and counts one byte on either side of them.
        if (n % 3 == 0) {
            int iUnitShift = 10 * (1 + (int)(rng() % 5));
            v = ((int64_t)(1 + rng() % 1023) << iUnitShift) +
                ((int64_t)(rng() % 16) << (iUnitShift - 4)) + (int64_t)(rng() % 3) - 1;
        }
        int p = precision(rng);

        int iShift = v < 0 ? 0 : v >= (int64_t)1 << 50 ? 50 : v >= (int64_t)1 << 40 ? 40
                   : v >= (int64_t)1 << 30 ? 30 : v >= (int64_t)1 << 20 ? 20
                   : v >= 1024 ? 10 : 0;
        int iDecimals = (iShift == 0 && p < 0) ? 0 : (p < 0 ? -p : p);
        char szPrinted[128];
        snprintf(szPrinted, sizeof(szPrinted), "%.*f", iDecimals, ldexp((double)v, -iShift));

        char szText[128];
        FormatByteSize(v, p, szText, sizeof(szText));
        std::string plain;
        for (const char* x = szText; *x != ' ' && *x != '\0'; x++)
            if (*x != ',')
                plain += *x;
        ASSERT_EQ(std::string(szPrinted), plain) << v << " precision " << p;
    }

    std::mt19937 rng32(2395);
    for (int n = 0; n < 40000; n++) {
        DWORD dwMHz = (DWORD)(rng32() >> (n % 32));
        volatile float fSpeed = (float)dwMHz;
        const char* pszUnit = "MHz";
        if (fSpeed >= 1000.0f) {
            fSpeed = fSpeed / 1000.0f;
            pszUnit = "GHz";
        }
        char szPrinted[64];
        snprintf(szPrinted, sizeof(szPrinted), "%.2f%s", (double)fSpeed, pszUnit);
        char szSpeed[64];
        FormatProcessorSpeed(dwMHz, szSpeed, sizeof(szSpeed));
        ASSERT_STREQ(szPrinted, szSpeed) << dwMHz << " MHz";
    }
}
