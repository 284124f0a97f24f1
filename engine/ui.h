#pragma once
// User interface: text labels, images, sliders and buttons.  Buttons and
// sliders run calls that the scene binds to them by method name.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

// A call bound by the scene: a target component and one of its by-name
// methods, with a fixed argument or (for sliders) the new value.
struct Binding {
    Ref<Component> target;
    std::string method;
    Value arg;
    bool pass_value = false;
};

// Runs the bindings in order; a dead target is skipped.
void run_bindings(const std::vector<Binding>& bindings, const Value& value = {});

class Text : public Behaviour<Text, "Text"> {
public:
    std::string text;
    static void describe(TypeBuilder<Text>& t) { t.field("text", &Text::text); }
};

class Image : public Behaviour<Image, "Image"> {
public:
    glm::vec4 color{1.0f};
    float fill_amount() const { return fill_; }
    void set_fill_amount(float f);  // clamped to [0, 1]
    static void describe(TypeBuilder<Image>& t) {
        t.property("fillAmount", &Image::fill_amount, &Image::set_fill_amount);
    }

private:
    float fill_ = 1.0f;
};

class Slider : public Behaviour<Slider, "Slider"> {
public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    std::vector<Binding> on_value_changed;
    float value() const { return value_; }
    // As a player moves it: clamped; the change event runs when the value changes.
    void set_value(float v);
    // As code sets it without notifying listeners.
    void set_value_silently(float v);
    // Binds a method taking a float that receives each new value.
    Slider& bind(Component& target, std::string method);
    static void describe(TypeBuilder<Slider>& t) {
        t.property("value", &Slider::value, &Slider::set_value_silently);
        t.field("minValue", &Slider::min_value);
        t.field("maxValue", &Slider::max_value);
    }

private:
    float clamp(float v) const;  // into the range, whichever way round its ends are
    float value_ = 0.0f;
};

class Button : public Behaviour<Button, "Button"> {
public:
    bool interactable = true;
    std::vector<Binding> on_click;
    // Runs the bound calls; false (nothing run) unless the button's object is
    // active in the scene, the component enabled and interactable.
    bool click();
    Button& bind(Component& target, std::string method, Value arg = {});
    static void describe(TypeBuilder<Button>& t) { t.field("interactable", &Button::interactable); }
};

}  // namespace engine
