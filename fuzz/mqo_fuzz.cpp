// Fuzz target: the text model reader and the conversion of what it read into
// model data (without textures: no graphics device runs here).
#include <cstddef>
#include <cstdint>

#include "engine/model/model_base.h"
#include "engine/model/mqo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IntermediateModel model;
    if (ParseMqoModel(data, size, "fuzz.mqo", model) != 0) return 0;
    for (IntermediateMaterial& m : model.materials) m.hasTexture = m.hasBump = false;
    ConvertToModelBaseData(model, "/nonexistent");
    ReleaseAllModelBaseData();
    return 0;
}
