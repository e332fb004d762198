{"guid":"x","scene_count":3,"ver":"1.2"}
