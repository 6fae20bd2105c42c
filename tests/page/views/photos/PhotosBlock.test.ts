import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import { usePhotosStore } from 'library/store';
import { Photo } from 'library/types';
import PhotosBlock from 'views/photos/PhotosBlock.vue';

// The panel's parts as the library's state decides them: toolbar, footer count, "Save Files".
function panelWith({ photos, hideAll = false }: { photos: number; hideAll?: boolean }) {
  const pinia = createPinia();
  setActivePinia(pinia);
  const store = usePhotosStore();
  store.state.photos = Array.from({ length: photos }, (_, i) => new Photo(`/f/p${i}.jpg`, `p${i}.jpg`));
  if (hideAll) store.addFilterTag('nobody has this');
  const wrapper = mount(PhotosBlock, {
    global: { plugins: [Quasar, pinia], stubs: { PhotosGrid: true, PhotosToolbar: true } },
  });
  return {
    toolbar: wrapper.find('.photos-block__toolbar').exists(),
    count: wrapper.find('.photos-block__count').exists() ? wrapper.find('.photos-block__count').text() : null,
    save: wrapper.text().includes('Save Files'),
    gridArea: wrapper.find('.photos-block__grid-area').exists(),
  };
}

describe('PhotosBlock', () => {
  it.each([
    { name: 'no photos: only the grid area', photos: 0, hideAll: false, toolbar: false, count: null, save: false },
    { name: 'photos shown', photos: 12, hideAll: false, toolbar: true, count: 'Photos: total 12, showed 12', save: true },
    { name: 'every photo hidden by the filter', photos: 3, hideAll: true, toolbar: true, count: 'Photos: total 3, showed 0', save: false },
  ])('$name', ({ photos, hideAll, toolbar, count, save }) => {
    expect(panelWith({ photos, hideAll })).toEqual({ toolbar, count, save, gridArea: true });
  });
});
