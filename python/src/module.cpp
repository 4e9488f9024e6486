// The Python module's native part, dmsconv._dmsconv: the C library's calls
// for one value, and its angles over a NumPy array of text with the GIL
// released while they convert.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dmsconv.h"

namespace py = pybind11;

namespace {

// A converter never changes once made, so one for each engine serves every
// call and every thread.
const dmsconv_converter* converter_for(const std::string& engine) {
    static dmsconv_converter* const default_engine = dmsconv_converter_new(DMSCONV_ENGINE_DEFAULT);
    static dmsconv_converter* const software = dmsconv_converter_new(DMSCONV_ENGINE_SOFTWARE);
    static dmsconv_converter* const hardware = dmsconv_converter_new(DMSCONV_ENGINE_HARDWARE);
    if (engine == "default") return default_engine;
    if (engine == "software") return software;
    if (engine == "hardware") {
        if (hardware == nullptr) throw py::value_error("the hardware engine is not in this build");
        return hardware;
    }
    throw py::value_error("engine must be None, 'default', 'hardware' or 'software'");
}

std::string engine_name(const dmsconv_converter* converter) {
    return dmsconv_converter_engine(converter) == DMSCONV_ENGINE_HARDWARE ? "hardware" : "software";
}

py::tuple status_and_value(int status, float value) { return py::make_tuple(status, value); }

// The angles go to the library in runs of this many: the texts of a run
// are made in one buffer, and the library opens its unit once a run.
constexpr size_t run_length = 2048;

size_t trimmed_width(const char32_t* text, size_t width) {
    while (width > 0 && text[width - 1] == 0) --width;
    return width;
}

// A code point in UTF-8 (one outside Unicode as U+FFFD: the reading refuses
// it, as it refuses any byte it has no use for).
char* put_utf8(char* at, char32_t c) {
    if (c < 0x80) {
        *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | (c >> 6));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
        } else {
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        }
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return at;
}

// NumPy's fixed-width str: `width` code points an element, 0-padded.
void convert_ucs4(const dmsconv_converter* converter, const char32_t* base, size_t width, size_t count, float* values,
                  int* statuses) {
    // A run's UTF-8 in at most about 4 MiB, however wide the elements.
    size_t run = std::clamp<size_t>((size_t{4} << 20) / (width * 4 + 1), 1, run_length);
    std::vector<char> bytes(run * width * 4 + 1);
    std::vector<const char*> texts(run);
    std::vector<size_t> lengths(run);
    for (size_t start = 0; start < count; start += run) {
        size_t n = std::min(run, count - start);
        char* at = bytes.data();
        for (size_t i = 0; i < n; ++i) {
            const char32_t* text = base + (start + i) * width;
            size_t length = trimmed_width(text, width);
            texts[i] = at;
            for (size_t k = 0; k < length; ++k) at = put_utf8(at, text[k]);
            lengths[i] = static_cast<size_t>(at - texts[i]);
        }
        dmsconv_angles(converter, texts.data(), lengths.data(), n, values + start, statuses + start);
    }
}

// NumPy's fixed-width bytes: read where they lie.
void convert_bytes(const dmsconv_converter* converter, const char* base, size_t width, size_t count, float* values,
                   int* statuses) {
    std::vector<const char*> texts(run_length);
    std::vector<size_t> lengths(run_length);
    for (size_t start = 0; start < count; start += run_length) {
        size_t n = std::min(run_length, count - start);
        for (size_t i = 0; i < n; ++i) {
            const char* text = base + (start + i) * width;
            size_t length = width;
            while (length > 0 && text[length - 1] == 0) --length;
            texts[i] = text;
            lengths[i] = length;
        }
        dmsconv_angles(converter, texts.data(), lengths.data(), n, values + start, statuses + start);
    }
}

// What an element of an object array holds.
enum class Element : uint8_t { Text, Missing, NotText };

bool is_missing(PyObject* object) {
    if (object == Py_None) return true;
    return PyFloat_Check(object) && std::isnan(PyFloat_AS_DOUBLE(object));
}

// Object arrays (pandas' columns of str): each element's UTF-8 found with
// the GIL held (for most str it is the object's own bytes), then converted
// with it released; the array holds the objects meanwhile.
void convert_objects(const dmsconv_converter* converter, PyObject* const* objects, size_t count, float* values,
                     int* statuses, std::vector<Element>& elements) {
    std::vector<const char*> texts(count);
    std::vector<size_t> lengths(count);
    elements.assign(count, Element::Text);
    for (size_t i = 0; i < count; ++i) {
        PyObject* object = objects[i];
        Py_ssize_t length = 0;
        const char* text = nullptr;
        if (PyUnicode_Check(object)) {
            text = PyUnicode_AsUTF8AndSize(object, &length);
            if (text == nullptr) throw py::error_already_set();  // a lone surrogate
        } else if (PyBytes_Check(object)) {
            text = PyBytes_AS_STRING(object);
            length = PyBytes_GET_SIZE(object);
        } else {
            elements[i] = is_missing(object) ? Element::Missing : Element::NotText;
            text = "";
        }
        texts[i] = text;
        lengths[i] = static_cast<size_t>(length);
    }
    py::gil_scoped_release released;
    for (size_t start = 0; start < count; start += run_length) {
        size_t n = std::min(run_length, count - start);
        dmsconv_angles(converter, texts.data() + start, lengths.data() + start, n, values + start, statuses + start);
    }
}

// (values, refusals): a float32 array of the same shape, NaN where there is
// no value, and a list of (position, message) for each refused element in
// order, the position counted in the array's flat (C) order.
py::tuple angles(const py::array& array, const std::string& engine) {
    const dmsconv_converter* converter = converter_for(engine);
    if (!(array.flags() & py::array::c_style)) throw py::value_error("the array must be C-contiguous");
    size_t count = static_cast<size_t>(array.size());
    std::vector<ssize_t> shape(array.shape(), array.shape() + array.ndim());
    py::array_t<float> values(shape);
    std::vector<int> statuses(count);
    std::vector<Element> elements;
    float* out = values.mutable_data();
    char kind = array.dtype().kind();
    size_t itemsize = static_cast<size_t>(array.itemsize());
    if (kind == 'U') {
        if (array.dtype().attr("byteorder").cast<std::string>() == ">")
            throw py::value_error("the str array must be in the machine's byte order");
        const auto* base = static_cast<const char32_t*>(array.data());
        py::gil_scoped_release released;
        convert_ucs4(converter, base, itemsize / 4, count, out, statuses.data());
    } else if (kind == 'S') {
        const auto* base = static_cast<const char*>(array.data());
        py::gil_scoped_release released;
        convert_bytes(converter, base, itemsize, count, out, statuses.data());
    } else if (kind == 'O') {
        convert_objects(converter, static_cast<PyObject* const*>(array.data()), count, out, statuses.data(), elements);
    } else {
        throw py::type_error("angles() takes an array of str, bytes or objects, not of dtype " +
                             py::str(array.dtype()).cast<std::string>());
    }
    py::list refusals;
    for (size_t i = 0; i < count; ++i) {
        int status = statuses[i];
        const char* message = dmsconv_message(status);
        // Elements that are not text were read as empty.
        if (!elements.empty() && elements[i] == Element::NotText) {
            status = DMSCONV_INVALID_ARGUMENT;
            message = "not a string";
        }
        if (status == DMSCONV_OK || status == DMSCONV_EMPTY) continue;
        refusals.append(py::make_tuple(i, message));
    }
    return py::make_tuple(values, refusals);
}

// The digits of each value of a float32 array, as a str array of the same
// shape ("" for a value the display has no digits for: a NaN).
py::array formats(const py::array_t<float, py::array::c_style | py::array::forcecast>& values,
                  const std::string& engine) {
    const dmsconv_converter* converter = converter_for(engine);
    constexpr size_t width = DMSCONV_DIGITS_ROOM;
    size_t count = static_cast<size_t>(values.size());
    std::vector<ssize_t> shape(values.shape(), values.shape() + values.ndim());
    py::array texts(py::dtype("U" + std::to_string(width)), shape);
    auto* out = static_cast<char32_t*>(texts.mutable_data());
    const float* in = values.data();
    size_t longest = 1;
    {
        py::gil_scoped_release released;
        char digits[DMSCONV_DIGITS_ROOM];
        for (size_t i = 0; i < count; ++i) {
            char32_t* text = out + i * width;
            size_t length = std::isnan(in[i]) ? 0 : dmsconv_format(converter, in[i], digits, sizeof digits);
            longest = std::max(longest, length);
            for (size_t k = 0; k < width; ++k) text[k] = k < length ? static_cast<unsigned char>(digits[k]) : 0;
        }
    }
    // As wide as the longest digits.
    return texts.attr("astype")("U" + std::to_string(longest));
}

}  // namespace

PYBIND11_MODULE(_dmsconv, m) {
    m.doc() = "The dmsconv C library (libdmsconv) for the dmsconv package.";
    m.def("version", &dmsconv_version);
    m.def("message", &dmsconv_message, py::arg("status"));
    m.def("engine_available", [](const std::string& engine) {
        if (engine == "hardware") return dmsconv_engine_available(DMSCONV_ENGINE_HARDWARE) != 0;
        return engine == "software" || engine == "default";
    });
    m.def("engine_name", [](const std::string& engine) { return engine_name(converter_for(engine)); });
    m.def("entry", [](const py::bytes& text, const std::string& engine) {
        std::string_view bytes = text;
        float value = NAN;
        int status = dmsconv_entry(converter_for(engine), bytes.data(), bytes.size(), &value);
        return status_and_value(status, value);
    });
    m.def("formula", [](float degrees, float minutes, float seconds, const std::string& engine) {
        float value = NAN;
        int status = dmsconv_formula(converter_for(engine), degrees, minutes, seconds, &value);
        return status_and_value(status, value);
    });
    m.def("degrees", [](const py::bytes& degrees, const py::bytes& minutes, const py::bytes& seconds,
                        const std::string& engine) {
        std::string d = degrees, mi = minutes, s = seconds;
        for (const std::string* text : {&d, &mi, &s})
            if (text->find('\0') != std::string::npos) return status_and_value(DMSCONV_REDO_FROM_START, NAN);
        float value = NAN;
        int status = dmsconv_degrees(converter_for(engine), d.c_str(), mi.c_str(), s.c_str(), &value);
        return status_and_value(status, value);
    });
    m.def("angle", [](const py::bytes& text, const std::string& engine) {
        std::string_view bytes = text;
        float value = NAN;
        int status = dmsconv_angle(converter_for(engine), bytes.data(), bytes.size(), &value);
        return status_and_value(status, value);
    });
    m.def("angle_pair", [](const py::bytes& text, const std::string& engine) {
        std::string_view bytes = text;
        float values[2] = {NAN, NAN};
        int count = 0;
        int status = dmsconv_angle_pair(converter_for(engine), bytes.data(), bytes.size(), values, &count);
        py::list read;
        for (int n = 0; status == DMSCONV_OK && n < count; ++n) read.append(values[n]);
        return py::make_tuple(status, read);
    });
    m.def("format", [](float value, const std::string& engine) -> py::object {
        char text[DMSCONV_DIGITS_ROOM];
        if (dmsconv_format(converter_for(engine), value, text, sizeof text) == 0) return py::none();
        return py::str(text);
    });
    m.def("angles", &angles, py::arg("array"), py::arg("engine"));
    m.def("formats", &formats, py::arg("values"), py::arg("engine"));
    m.attr("OK") = static_cast<int>(DMSCONV_OK);
    m.attr("EMPTY") = static_cast<int>(DMSCONV_EMPTY);
}
