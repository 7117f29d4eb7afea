#pragma once
// Presenting with a GPU: the converted screen uploaded to a streaming texture, which the renderer
// draws at the window's size, vsynced.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/sdl/video/presenter.h"
#include "host/shared/screen_converter.h"

// The pixel layout the renderer's textures take fastest (the texture's SDL format).
PixelLayout textureLayoutFor(SDL_Renderer* renderer);
// Uploads what changed of the converted screen (each run within its columns) to a 640x480
// streaming texture.
void textureUploadRows(SDL_Texture* texture, const ScreenConverter& screen,
                       const std::vector<RowRun>& runs);
void textureUploadRows(SDL_Texture* texture, const std::uint32_t* pixels,
                       const std::vector<RowRun>& runs);

class RendererPresenter final : public Presenter {
  public:
    // Takes the renderer, and lets it go when its texture cannot be made (nothing then).
    static std::unique_ptr<RendererPresenter> open(SDL_Renderer* renderer, ShownPicture& picture);
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    bool ready() const override { return texture_ != nullptr; }
    PresentResult present(ShownPicture& picture, const std::vector<RowRun>& runs,
                          bool whole) override;
    bool targetsReset(ShownPicture& picture) override;
    bool drawsWindowPixels() const override { return false; }

  private:
    explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    bool createTexture(ShownPicture& picture);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr; // none when it could not be made again
};
