/*
 * Turns arrays and matrices of numbers into text, one value at a time. The writeData templates
 * supply the separators and a pair of formats, and append picks the integer or the float format by
 * the print type rather than by T, so a double array can be printed as integers. The template
 * bodies live here, so other files can link only against the instantiations listed at the end.
 */
#include "OTLib/base/OTDataWriter.h"

#include <cstdio>
#include <type_traits>

namespace {

// Values an int cannot hold (and NaN) print as 0 rather than as whatever the conversion gives.
template <typename T>
int asInt(T value)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // The test is negated so that NaN, which fails both comparisons, is caught too.
        // 3000000000.0 gives 0, while 2.9 passes and is truncated to 2.
        if (!(value > -2147483648.0 && value < 2147483648.0))
            return 0;
    }
    return static_cast<int>(value);
}

// Any type other than integers prints as floats.
template <typename T>
void append(std::string& text, const char* intFormat, const char* floatFormat, T value,
            OTDataPrintTypes type)
{
    // The largest double takes 309 digits before the point under %f, about 317 characters with
    // sign, point and decimals, so a value is not cut off.
    char buffer[512];
    if (type == kOTPrintInt)
        std::snprintf(buffer, sizeof buffer, intFormat, asInt(value));
    else
        std::snprintf(buffer, sizeof buffer, floatFormat, static_cast<double>(value));
    text += buffer;
}

} // namespace

template <typename T>
void writeData(std::string& text, const T* values, OTDataPrintTypes type, unsigned int count)
{
    if (!values || count == 0)
        return;
    // The cast widens count before the multiplication; four characters per value is only an
    // estimate, and the text still grows when values are longer.
    text.reserve(static_cast<std::size_t>(count) * 4);
    append(text, " %d ", " %ff ", values[0], type);
    for (unsigned int i = 1; i < count; ++i)
    {
        append(text, ",%d", ",%ff", values[i], type);
        // With 300 values the breaks follow indexes 128, 256 and 299. A single value gets no
        // break, because the loop does not run.
        if (i % 128 == 0 || i == count - 1)
            text += "\n";
    }
}

template <typename T>
void writeData(std::string& text, T* const* rows, OTDataPrintTypes type, unsigned int rowCount,
               unsigned int columnCount, bool braces)
{
    text.reserve(static_cast<std::size_t>(rowCount) * columnCount * 4);
    if (braces)
        text = "{{";
    // An empty matrix has no first value to write.
    if (rows && rowCount > 0 && columnCount > 0)
    {
        append(text, " %d ", " %ff ", rows[0][0], type);
        // The value written above is not counted, so the first line break comes after the 129th
        // value.
        unsigned long written = 0;
        for (unsigned int r = 0; r < rowCount; ++r)
        {
            if (braces && r > 0)
                text += ",{";
            for (unsigned int c = r == 0 ? 1 : 0; c < columnCount; ++c)
            {
                if (c != 0)
                    text += ",";
                append(text, " %d ", " %f ", rows[r][c], type);
                if (++written % 128 == 0)
                    text += "\n";
            }
            if (braces)
                text += "}";
        }
    }
    if (braces)
        text += "};";
}

template void writeData<float>(std::string&, const float*, OTDataPrintTypes, unsigned int);
template void writeData<double>(std::string&, const double*, OTDataPrintTypes, unsigned int);
template void writeData<int>(std::string&, const int*, OTDataPrintTypes, unsigned int);
template void writeData<float>(std::string&, float* const*, OTDataPrintTypes, unsigned int,
                               unsigned int, bool);
template void writeData<double>(std::string&, double* const*, OTDataPrintTypes, unsigned int,
                                unsigned int, bool);
template void writeData<int>(std::string&, int* const*, OTDataPrintTypes, unsigned int,
                             unsigned int, bool);
