#pragma once

#include "platform/core/Liveness.h"
#include "platform/graphics/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LineRenderer;
class ParticleRenderer;

// Draws the particle and line renderers it holds together, in one pass
// over the target's rows shared out in bands over the worker pool, instead
// of one renderer after another on the calling thread, each too small to
// share out on its own (the sparks, glows and heads of fifty fireworks):
//   1. every held renderer works out where it lands (on the pool too, a
//      few renderers to a part);
//   2. each band of rows draws its rows of every held renderer, in the
//      order the camera would have drawn them: by sortingOrder, then far to
//      near by the z of their bounds' centre, then in the order they were
//      added.
// A pixel lies in one band, so it meets the renderers in that same order:
// the picture is the one they give drawing themselves one after another,
// to the byte, whatever their blending. The held renderers draw at the
// layer's sortingOrder, for the cameras that draw the layer's object:
// their own layers are not looked at while they are held, and no renderer
// the layer does not hold may draw between the lowest and highest
// sortingOrder of those it holds (it would be drawn before or after all of
// them). A held renderer that is disabled or inactive draws nothing; one
// that goes is let go. While the layer is disabled or inactive it holds
// nothing: its renderers draw themselves again.
class BandLayer : public ComponentOf<BandLayer, Renderer> {
public:
    const char* TypeName() const override { return "BandLayer"; }

    BandLayer() = default;
    // Holds renderers by pointer; a copy would draw them twice.
    BandLayer(const BandLayer&) = delete;
    BandLayer& operator=(const BandLayer&) = delete;
    ~BandLayer() override;

    // From the next frame on the layer draws the renderer, and the renderer
    // draws nothing itself; a renderer another layer holds moves to this
    // one (a line leaves its LineLayer).
    void Add(ParticleRenderer& renderer);
    void Add(LineRenderer& renderer);
    // Every particle and line renderer of the object and its children.
    void AddAllIn(GameObject& object);
    // The renderer draws itself again.
    void Remove(ParticleRenderer& renderer);
    void Remove(LineRenderer& renderer);
    [[nodiscard]] bool Holds(const Renderer& renderer) const;
    int RendererCount() const;

    // Around the held renderers.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;
    void Describe(DumpFields& out) const override;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class LineRenderer;
    friend class ParticleRenderer;

    struct Held {
        Renderer* renderer;
        Liveness life;
        bool particles; // a ParticleRenderer, else a LineRenderer
        uint64_t serial; // the order it was added in
    };
    // One held renderer as this frame draws it.
    struct Drawn {
        const Held* held;
        int sortingOrder;
        float z;
        bool laid = false;
        int first = 0; // rows reached, both included
        int last = -1;
        int64_t pixels = 0;
    };

    // A held renderer's OnDestroy.
    void Going(const Renderer& renderer);
    void Forget(const Renderer& renderer);
    void ReleaseAll();

    mutable std::vector<Held> m_held;
    mutable std::vector<Drawn> m_drawn;
    mutable std::vector<int64_t> m_rowWork;
    mutable std::vector<int> m_bandStarts; // the first row of each band, then the row past the last
    uint64_t m_nextSerial = 0;
};
