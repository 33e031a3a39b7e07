#pragma once

namespace quirkstave
{

/** The roll's own call the painting tools' panels make: the BRUSH panel's custom swatch opens the
    roll's colour picker for the Brush. Forwards to the roll. Message thread. */
class PaintToolCalls
{
public:
    virtual ~PaintToolCalls () = default;

    virtual void openBrushColourPicker () = 0;
};

} // namespace quirkstave
