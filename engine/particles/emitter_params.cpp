/*
 * Turns an emitter description, XML or JSON, into EmitterParams. Both readers put the field names
 * in lower case and hand the values to a Builder, which finds the target member in the tables,
 * stores what it can take and collects the names of what it cannot. Its finish() comes last: it
 * limits the particle count, logs the collected names in one line and gives the result. A text
 * that is broken as a whole gives null, while one bad value costs just that field.
 */
#include "engine/particles/emitter_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/io/json.h"

namespace eng {

namespace {

// More would only exhaust memory; no look of the game needs near as many.
constexpr int kMaxParticlesLimit = 10000;

// The step through unsigned char is needed because tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

struct ScalarField {
    const char* name;
    float EmitterParams::*member;
};
// The names must be in lower case, since they are compared with keys already lowered. A new float
// field needs just a row here to be read from both forms.
constexpr ScalarField kScalars[] = {
    {"speed", &EmitterParams::speed},
    {"speedvariance", &EmitterParams::speedVariance},
    {"particlelifespan", &EmitterParams::particleLifespan},
    {"particlelifespanvariance", &EmitterParams::particleLifespanVariance},
    {"angle", &EmitterParams::angle},
    {"anglevariance", &EmitterParams::angleVariance},
    {"radialacceleration", &EmitterParams::radialAcceleration},
    {"radialaccelvariance", &EmitterParams::radialAccelVariance},
    {"tangentialacceleration", &EmitterParams::tangentialAcceleration},
    {"tangentialaccelvariance", &EmitterParams::tangentialAccelVariance},
    {"maxradius", &EmitterParams::maxRadius},
    {"maxradiusvariance", &EmitterParams::maxRadiusVariance},
    {"minradius", &EmitterParams::minRadius},
    {"minradiusvariance", &EmitterParams::minRadiusVariance},
    {"rotatepersecond", &EmitterParams::rotatePerSecond},
    {"rotatepersecondvariance", &EmitterParams::rotatePerSecondVariance},
    {"startparticlesize", &EmitterParams::startParticleSize},
    {"startparticlesizevariance", &EmitterParams::startParticleSizeVariance},
    {"finishparticlesize", &EmitterParams::finishParticleSize},
    {"finishparticlesizevariance", &EmitterParams::finishParticleSizeVariance},
    {"rotationstart", &EmitterParams::rotationStart},
    {"rotationstartvariance", &EmitterParams::rotationStartVariance},
    {"rotationend", &EmitterParams::rotationEnd},
    {"rotationendvariance", &EmitterParams::rotationEndVariance},
    {"duration", &EmitterParams::duration},
};

struct PairField {
    const char* name;
    float EmitterParams::*x;
    float EmitterParams::*y;
};
// In XML these are one element with x and y attributes; in JSON the axis is added to the name, so
// "gravity" is found as "gravityx" and "gravityy".
constexpr PairField kPairs[] = {
    {"sourceposition", &EmitterParams::sourcePositionX, &EmitterParams::sourcePositionY},
    {"sourcepositionvariance", &EmitterParams::sourcePositionVarianceX,
     &EmitterParams::sourcePositionVarianceY},
    {"gravity", &EmitterParams::gravityX, &EmitterParams::gravityY},
};

struct ColorField {
    const char* name;
    ParticleColor EmitterParams::*member;
};
constexpr ColorField kColors[] = {
    {"startcolor", &EmitterParams::startColor},
    {"startcolorvariance", &EmitterParams::startColorVariance},
    {"finishcolor", &EmitterParams::finishColor},
    {"finishcolorvariance", &EmitterParams::finishColorVariance},
};

// Collects the fields of one description and reports values it could not take.
class Builder {
public:
    explicit Builder(std::string_view name) : name_(name) {}

    // Must accept the same names as scalar() below. A name missing here would still load from XML
    // but be passed over in JSON.
    static bool knownScalar(const std::string& key) {
        for (const auto& f : kScalars)
            if (key == f.name) return true;
        return key == "maxparticles" || key == "blendfuncsource" || key == "blendfuncdestination" ||
               key == "emittertype";
    }

    // `key` is lower case; false when it names no field.
    bool scalar(const std::string& key, std::optional<double> value) {
        // The comma runs set() and then returns true. True means that the name was recognised,
        // even when the value was absent or refused, so the caller stops looking.
        for (const auto& f : kScalars)
            if (key == f.name) return set(params_.*f.member, value, key), true;
        if (key == "maxparticles") return setInt(params_.maxParticles, value, key), true;
        if (key == "blendfuncsource") return setInt(params_.blendFuncSource, value, key), true;
        if (key == "blendfuncdestination")
            return setInt(params_.blendFuncDestination, value, key), true;
        if (key == "emittertype") {
            // Starts at 0, so an absent or refused number selects Gravity, which is also the
            // default. A number such as 2 is reported and leaves the type as it was.
            int type = 0;
            setInt(type, value, key);
            if (type == 0 || type == 1)
                params_.emitterType = static_cast<EmitterParams::Type>(type);
            else
                bad(key);
            return true;
        }
        return false;
    }
    // Either half may be absent and then keeps what it has. The JSON reader relies on this, as it
    // delivers x and y in separate calls.
    bool pair(const std::string& key, std::optional<double> x, std::optional<double> y) {
        for (const auto& f : kPairs) {
            if (key != f.name) continue;
            set(params_.*f.x, x, key + " x");
            set(params_.*f.y, y, key + " y");
            return true;
        }
        return false;
    }
    // Channels are independent, as the halves of a pair are: a colour giving just red keeps the
    // default green, blue and alpha.
    bool color(const std::string& key, const std::optional<double> (&rgba)[4]) {
        for (const auto& f : kColors) {
            if (key != f.name) continue;
            ParticleColor& c = params_.*f.member;
            set(c.r, rgba[0], key + " red");
            set(c.g, rgba[1], key + " green");
            set(c.b, rgba[2], key + " blue");
            set(c.a, rgba[3], key + " alpha");
            return true;
        }
        return false;
    }
    void texture(std::string name) { params_.textureFileName = std::move(name); }
    void bad(const std::string& key) { badFields_ += (badFields_.empty() ? "" : ", ") + key; }

    EmitterParams finish() {
        // An excessive count is moved to the nearest limit: 20000 becomes 10000 and -5 becomes 0.
        // The check waits until here because the value is final only after the last field has been
        // read.
        if (params_.maxParticles < 0 || params_.maxParticles > kMaxParticlesLimit) {
            bad("maxparticles");
            params_.maxParticles = std::clamp(params_.maxParticles, 0, kMaxParticlesLimit);
        }
        if (!badFields_.empty())
            eng::log("emitter " + name_ + ": unusable values, defaults kept: " + badFields_);
        return params_;
    }

private:
    // Absent leaves the default; a value that is not a finite number is reported and left.
    void set(float& out, std::optional<double> value, const std::string& key) {
        if (!value) return;
        // Compared as double before the cast, because converting a value beyond float's range is
        // undefined. Thus 1e39 and infinity are refused, and NaN fails the comparison too.
        if (std::abs(*value) <= std::numeric_limits<float>::max())
            out = static_cast<float>(*value);
        else
            bad(key);  // also NaN
    }
    void setInt(int& out, std::optional<double> value, const std::string& key) {
        if (!value) return;
        // The bound keeps the rounded value well inside int. Fractions round to the nearest whole
        // number, halves away from zero: 2.5 becomes 3.
        if (std::isfinite(*value) && std::abs(*value) < 1e9)
            out = static_cast<int>(std::lround(*value));
        else
            bad(key);
    }

    std::string name_;
    std::string badFields_;
    EmitterParams params_;
};

// An XML attribute as a number: absent gives nothing, garbage gives NaN (reported).
std::optional<double> attributeNumber(const pugi::xml_node& node, const char* attribute) {
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a) return std::nullopt;
    const char* text = a.value();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Nothing parsed, or something other than white space left over, makes the value garbage. So
    // "12 " gives 12, while "12px" and an empty attribute give NaN, which set() and setInt() then
    // report.
    if (end == text || (end && *end)) return std::nan("");
    return v;
}

}  // namespace

// With 100 particles living 2 seconds each, 50 births a second replace the dead as they go. A
// lifespan of zero or less gives a rate of 0, which avoids the division and means no births.
float EmitterParams::emissionRate() const {
    return particleLifespan > 0 ? static_cast<float>(maxParticles) / particleLifespan : 0;
}

EmitterParams::Blend EmitterParams::blendMode() const {
    constexpr int kZero = 0, kOne = 1, kSrcColor = 768, kOneMinusSrcColor = 769,
                  kOneMinusSrcAlpha = 771, kDstColor = 774;
    // Tested first, so a destination factor of one means Add whatever the source factor is.
    // Further down, 774 with 0 gives Multiply, 1 with 769 gives Screen, and the default 770 with
    // 771 falls through to Normal.
    if (blendFuncDestination == kOne) return Blend::Add;
    if ((blendFuncSource == kDstColor &&
         (blendFuncDestination == kOneMinusSrcAlpha || blendFuncDestination == kZero)) ||
        (blendFuncSource == kZero && blendFuncDestination == kSrcColor))
        return Blend::Multiply;
    if (blendFuncSource == kOne && blendFuncDestination == kOneMinusSrcColor) return Blend::Screen;
    return Blend::Normal;
}

std::optional<EmitterParams> parsePex(std::string_view xml, std::string_view name) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        eng::log("emitter " + std::string(name) + ": cannot read: " + result.description());
        return std::nullopt;
    }
    // The outermost element, found past any XML declaration. Its name is compared without regard
    // to case, like the field names.
    const pugi::xml_node root = doc.document_element();
    if (lower(root.name()) != "particleemitterconfig") {
        eng::log("emitter " + std::string(name) + ": cannot read: no particleEmitterConfig");
        return std::nullopt;
    }
    Builder builder(name);
    for (const pugi::xml_node& node : root.children()) {
        // Passes over nodes that are not elements, such as text between them, which have no field
        // name.
        if (node.type() != pugi::node_element) continue;
        const std::string key = lower(node.name());
        if (key == "texture") {
            // A missing attribute reads as an empty string, which is the same as naming no
            // picture.
            builder.texture(node.attribute("name").value());
            continue;
        }
        // Each Builder call returns false for a name outside its own table, and the next kind is
        // tried. Garbage is reported only once a table has claimed the name, so an unknown element
        // with an odd value stays silent.
        if (builder.scalar(key, attributeNumber(node, "value"))) continue;
        if (builder.pair(key, attributeNumber(node, "x"), attributeNumber(node, "y"))) continue;
        const std::optional<double> rgba[4] = {
            attributeNumber(node, "red"), attributeNumber(node, "green"),
            attributeNumber(node, "blue"), attributeNumber(node, "alpha")};
        builder.color(key, rgba);  // anything else is not ours and keeps its default
    }
    return builder.finish();
}

std::optional<EmitterParams> loadPexFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        eng::log("emitter " + path + ": cannot read: cannot open the file");
        return std::nullopt;
    }
    std::ostringstream content;
    // An empty file leaves the text empty, and parsePex() then logs the failure and returns null.
    content << in.rdbuf();
    return parsePex(content.str(), path);
}

std::optional<EmitterParams> loadEmitterJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        eng::log("emitter " + path + ": cannot read: cannot open the file");
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    auto record = parseJson(content.str(), path);
    if (!record) return std::nullopt;
    return emitterParamsFromJson(*record, path);
}

std::optional<EmitterParams> emitterParamsFromJson(const nlohmann::json& record,
                                                   std::string_view name) {
    if (!record.is_object()) {
        eng::log("emitter " + std::string(name) + ": cannot read: not a record");
        return std::nullopt;
    }
    Builder builder(name);
    // Gives a JSON value as a number: true counts as 1 and false as 0. Strings, lists and records
    // are reported here and come back as absent, so the field keeps its default and is not
    // reported twice.
    auto number = [&](const std::string& key, const nlohmann::json& v) -> std::optional<double> {
        if (v.is_number()) return v.get<double>();
        if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
        builder.bad(key);
        return std::nullopt;
    };
    for (const auto& [rawKey, value] : record.items()) {
        // Keys that differ only in case name the same field, and the one visited last wins.
        const std::string key = lower(rawKey);
        // Null counts as absent. The test stands before the type checks so that null is not
        // reported as a bad value.
        if (value.is_null()) continue;
        if (key == "texturefilename") {
            if (value.is_string())
                builder.texture(value.get<std::string>());
            else
                builder.bad(key);
            continue;
        }
        // Pairs and colours are spread over keys such as "gravityx" and "startcolorred".
        bool known = false;
        for (const auto& f : kPairs) {
            for (const char* axis : {"x", "y"}) {
                // The whole key must match, so "sourcepositionvariancex" cannot be taken for
                // "sourceposition" with something added.
                if (key != std::string(f.name) + axis) continue;
                if (const auto v = number(key, value)) {
                    if (axis[0] == 'x')
                        builder.pair(f.name, v, std::nullopt);
                    else
                        builder.pair(f.name, std::nullopt, v);
                }
                known = true;
            }
        }
        for (const auto& f : kColors) {
            static constexpr const char* kChannels[] = {"red", "green", "blue", "alpha"};
            for (int c = 0; c < 4; ++c) {
                if (key != std::string(f.name) + kChannels[c]) continue;
                std::optional<double> rgba[4];
                // One channel is filled and three stay absent: "startcolorred" sets red and leaves
                // whatever "startcolorblue" has stored or will store.
                rgba[c] = number(key, value);
                builder.color(f.name, rgba);
                known = true;
            }
        }
        // The name is checked before number() runs, because number() reports what it cannot read.
        // An unknown key holding a string would otherwise be logged as a bad field.
        if (!known && Builder::knownScalar(key)) builder.scalar(key, number(key, value));
    }
    return builder.finish();
}

}  // namespace eng
