/* A Deep Zoom pyramid in Leaflet: level z of the pyramid is zoom z of a flat map whose image
   spans width / 2^maxLevel units, so every zoom step doubles the picture. Edge tiles are
   smaller than the tile size and are drawn at their own size, never stretched.
   The page's #map element carries the pyramid in data attributes; a location hash
   "#zoom/x/y" (x and y as fractions of the picture) opens it at that place. */
(function () {
  'use strict';

  function levelsOf(width, height, tileSize) {
    var maxLevel = 0;
    while (Math.pow(2, maxLevel) < Math.max(width, height)) maxLevel++;
    var levels = [];
    for (var k = 0; k <= maxLevel; k++) {
      var scale = Math.pow(2, maxLevel - k);
      var w = Math.ceil(width / scale), h = Math.ceil(height / scale);
      levels.push({ width: w, height: h, columns: Math.max(1, Math.ceil(w / tileSize)),
                    rows: Math.max(1, Math.ceil(h / tileSize)) });
    }
    return levels;
  }

  L.TileLayer.DeepZoom = L.TileLayer.extend({
    initialize: function (tilesUrl, width, height, tileSize, format, options) {
      this._tessLevels = levelsOf(width, height, tileSize);
      this._format = format;
      this._tilesUrl = tilesUrl;
      L.TileLayer.prototype.initialize.call(this, '', L.extend({
        tileSize: tileSize, minZoom: 0, maxZoom: this._tessLevels.length - 1, maxNativeZoom: this._tessLevels.length - 1,
        noWrap: true, keepBuffer: 1
      }, options));
    },
    createTile: function (coords, done) {
      var level = this._tessLevels[coords.z];
      if (!level || coords.x < 0 || coords.y < 0 || coords.x >= level.columns || coords.y >= level.rows) {
        var empty = document.createElement('div');
        setTimeout(function () { done(null, empty); }, 0);
        return empty;
      }
      var size = this.getTileSize();
      var tile = document.createElement('img');
      tile.alt = '';
      tile._tessWidth = Math.min(size.x, level.width - coords.x * size.x);
      tile._tessHeight = Math.min(size.y, level.height - coords.y * size.y);
      L.DomEvent.on(tile, 'load', L.Util.bind(this._tileOnLoad, this, done, tile));
      L.DomEvent.on(tile, 'error', L.Util.bind(this._tileOnError, this, done, tile));
      tile.src = this._tilesUrl + coords.z + '/' + coords.x + '_' + coords.y + '.' + this._format;
      return tile;
    },
    _initTile: function (tile) {
      L.TileLayer.prototype._initTile.call(this, tile);
      if (tile._tessWidth) {
        tile.style.width = tile._tessWidth + 'px';
        tile.style.height = tile._tessHeight + 'px';
      }
    }
  });

  window.TessZoom = {
    show: function (element) {
      var d = element.dataset;
      var width = +d.width, height = +d.height, tileSize = +d.tileSize;
      var layer = new L.TileLayer.DeepZoom(d.tiles, width, height, tileSize, d.format);
      var maxLevel = layer._tessLevels.length - 1;
      var s = Math.pow(2, maxLevel);
      var bounds = L.latLngBounds([[-height / s, 0], [0, width / s]]);
      var map = L.map(element, { crs: L.CRS.Simple, minZoom: 0, maxZoom: maxLevel, attributionControl: false });
      layer.addTo(map);
      map.setMaxBounds(bounds.pad(0.5));
      var hash = /^#(\d+(?:\.\d+)?)\/([\d.]+)\/([\d.]+)$/.exec(window.location.hash);
      if (hash) map.setView([-(+hash[3]) * height / s, (+hash[2]) * width / s], +hash[1]);
      else map.fitBounds(bounds);
      window.tessMap = map;
      return map;
    }
  };
})();
