// Text formatting for crash reports without the C library's formatting,
// which may allocate or lock.
#include "app/crash_report.h"

// Makes the buffer an empty string at once, so Get is valid before any Add; a zero size writes
// nothing.
CSafeText::CSafeText(char *pBuf, size_t nSize) : m_pBuf(pBuf), m_nSize(nSize)
{
    if (m_nSize > 0)
        m_pBuf[0] = '\0';
}

CSafeText &CSafeText::Add(const char *psz)
{
    // Stops one byte short of the end to leave room for the terminator: with nSize 8 at most 7
    // characters are kept. A null psz adds nothing.
    while (psz != nullptr && *psz != '\0' && m_nLen + 1 < m_nSize)
        m_pBuf[m_nLen++] = *psz++;
    if (m_nSize > 0)
        m_pBuf[m_nLen] = '\0';
    return *this;
}

CSafeText &CSafeText::AddDecimal(long long n, int nWidth)
{
    char szDigits[24];
    int nCount = 0;
    unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        szDigits[nCount++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && nCount < 20);
    // Padding counts digits only, and the sign is put in front afterwards: AddDecimal(-5, 3) gives
    // "-005". Both loops stop at 20 digits, so szText always fits.
    while (nCount < nWidth && nCount < 20)
        szDigits[nCount++] = '0';
    char szText[24];
    int nLen = 0;
    if (n < 0)
        szText[nLen++] = '-';
    while (nCount > 0)
        szText[nLen++] = szDigits[--nCount];
    szText[nLen] = '\0';
    return Add(szText);
}

CSafeText &CSafeText::AddHex(uintptr_t n)
{
    char szText[2 + 2 * sizeof(uintptr_t) + 1] = "0x";
    int nLen = 2;
    bool bStarted = false;
    for (int nShift = static_cast<int>(sizeof(uintptr_t)) * 8 - 4; nShift >= 0; nShift -= 4) {
        unsigned nDigit = (n >> nShift) & 0xF;
        // Leading zero digits are skipped, but the last digit is always written: 0 gives "0x0" and
        // 0x1f gives "0x1f".
        if (nDigit != 0 || bStarted || nShift == 0) {
            szText[nLen++] = "0123456789abcdef"[nDigit];
            bStarted = true;
        }
    }
    szText[nLen] = '\0';
    return Add(szText);
}

void FormatDumpName(CSafeText &out, long long nEpochSeconds, long nUtcOffset)
{
    long long nLocal = nEpochSeconds + nUtcOffset;
    long long nDays = nLocal / 86400;
    long long nSecs = nLocal % 86400;
    // Floors instead of truncating: nLocal -1 gives day -1 and second 86399, which is 23:59:59 on
    // 1969-12-31.
    if (nSecs < 0) {
        nSecs += 86400;
        --nDays;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    nDays += 719468;
    // Traced for nLocal 0: day 719468 falls in era 4 at day 135080. That is year 369 of the era
    // and day 306 of a year counted from March, so month index 10. The result is January 1 of 369
    // + 1600 + 1 = 1970.
    const long long nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
    const long long nDayOfEra = nDays - nEra * 146097;
    const long long nYearOfEra = (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    const long long nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    const long long nMonthIndex = (5 * nDayOfYear + 2) / 153;
    const long long nDay = nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1;
    const long long nMonth = nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9;
    const long long nYear = nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0);
    out.Add("crash_")
        .AddDecimal(nYear, 4)
        .AddDecimal(nMonth, 2)
        .AddDecimal(nDay, 2)
        .AddDecimal(nSecs / 3600, 2)
        .AddDecimal(nSecs / 60 % 60, 2)
        .AddDecimal(nSecs % 60, 2)
        .Add("_")
        .AddDecimal(20902)
        .Add(".dmp");
}
