// Property tests: the string and size helpers against simple reference versions, over many
// random inputs and buffer sizes, with guard bytes around every output buffer.
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"
#include "Vextal_String.h"

#include <gtest/gtest.h>

#include <random>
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

// Reference grouping: scan back to front, restart the count at every point, put a comma
// before every fourth character counted since the last point.
std::string ReferenceGroup(const std::string& in)
{
    if (in.size() < 4)
        return in;
    std::string out;
    int count = 0;
    bool point = false;
    for (size_t i = in.size(); i-- > 0;) {
        char x = in[i];
        if (x == '.') {
            count = -1;
            point = true;
        }
        if (count++ == 3 && point) {
            out += ',';
            count = 1;
        }
        out += x;
    }
    return std::string(out.rbegin(), out.rend());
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

TEST(Property, FormatDoubleStringMatchesReference)
{
    std::mt19937 rng(20261217);
    for (int n = 0; n < 20000; n++) {
        std::string in = RandomText(rng, "0123456789.-", 40);
        std::string expected = ReferenceGroup(in);
        // Any size that holds the result and its terminator, the exact fit included.
        std::uniform_int_distribution<int> extra(0, 3);
        GuardedBuffer out((int)expected.size() + 1 + extra(rng));
        FormatDoubleString(out.Data(), out.iSize, in.c_str());
        ASSERT_EQ(expected, std::string(out.Data())) << "input " << in;
        ASSERT_TRUE(out.GuardsIntact()) << "input " << in << " size " << out.iSize;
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

TEST(Property, FormatByteSizeMatchesReferenceAndStaysInBounds)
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

        // Reference: pick the unit, divide, print, group, append.
        int unit = 0;
        if (v >= ((int64_t)1 << 50))
            unit = 5;
        else if (v >= ((int64_t)1 << 40))
            unit = 4;
        else if (v < 0)
            unit = 0;
        else if (v >= ((int64_t)1 << 30))
            unit = 3;
        else if (v >= ((int64_t)1 << 20))
            unit = 2;
        else if (v >= 1024)
            unit = 1;
        int d = p < 0 ? -p : p;
        if (unit == 0 && p < 0)
            d = 0;
        char plain[128];
        snprintf(plain, sizeof(plain), "%.*f", d, (double)v / (double)((int64_t)1 << (10 * unit)));
        std::string expected = ReferenceGroup(plain) + " " + units[unit];

        // Wide enough: the exact text.
        GuardedBuffer wide(64);
        FormatByteSize(v, p, wide.Data(), wide.iSize);
        ASSERT_EQ(expected, std::string(wide.Data())) << v << " precision " << p;
        ASSERT_TRUE(wide.GuardsIntact());

        // Any size: terminated inside, nothing written past it.
        GuardedBuffer narrow(size(rng));
        FormatByteSize(v, p, narrow.Data(), narrow.iSize);
        ASSERT_LT(strnlen(narrow.Data(), (size_t)narrow.iSize + 1), (size_t)narrow.iSize);
        ASSERT_TRUE(narrow.GuardsIntact()) << v << " precision " << p << " size " << narrow.iSize;
    }
}
