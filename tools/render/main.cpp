// vantolux-render: renders frames of a scene package offscreen into PNG files.
#include <iostream>

#include "render/RenderCommand.h"

int main(int argc, char** argv) {
    return vantolux::render::runRender(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
