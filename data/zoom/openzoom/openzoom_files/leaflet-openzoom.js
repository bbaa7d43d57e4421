/* An OpenZoom pyramid in Leaflet. The descriptor's levels (width, height, columns, rows, from
   the smallest) come in the #map element's data-levels as "w,h,c,r;w,h,c,r;..."; level i is
   zoom i of a flat map whose image spans width / 2^(levels - 1) units. Tiles follow the
   descriptor's uri template "{level}/{column}_{row}.{format}"; edge tiles are drawn at their
   own size. A location hash "#zoom/x/y" (x and y as fractions of the picture) opens the
   picture at that place. */
(function () {
  'use strict';

  function parseLevels(text) {
    return text.split(';').filter(function (s) { return s.length > 0; }).map(function (s) {
      var v = s.split(',').map(Number);
      return { width: v[0], height: v[1], columns: v[2], rows: v[3] };
    });
  }

  L.TileLayer.OpenZoom = L.TileLayer.extend({
    initialize: function (tilesUrl, levels, tileSize, format, options) {
      this._tessLevels = levels;
      this._format = format;
      this._tilesUrl = tilesUrl;
      L.TileLayer.prototype.initialize.call(this, '', L.extend({
        tileSize: tileSize, minZoom: 0, maxZoom: levels.length - 1, maxNativeZoom: levels.length - 1,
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
      tile.src = this._tilesUrl + '/' + coords.z + '/' + coords.x + '_' + coords.y + '.' + this._format;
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

  window.TessOpenZoom = {
    show: function (element) {
      var d = element.dataset;
      var levels = parseLevels(d.levels);
      var top = levels[levels.length - 1];
      var s = Math.pow(2, levels.length - 1);
      var layer = new L.TileLayer.OpenZoom(d.tiles, levels, +d.tileSize, d.format);
      var bounds = L.latLngBounds([[-top.height / s, 0], [0, top.width / s]]);
      var map = L.map(element, { crs: L.CRS.Simple, minZoom: 0, maxZoom: levels.length - 1, attributionControl: false });
      layer.addTo(map);
      map.setMaxBounds(bounds.pad(0.5));
      var hash = /^#(\d+(?:\.\d+)?)\/([\d.]+)\/([\d.]+)$/.exec(window.location.hash);
      if (hash) map.setView([-(+hash[3]) * top.height / s, (+hash[2]) * top.width / s], +hash[1]);
      else map.fitBounds(bounds);
      window.tessMap = map;
      return map;
    }
  };
})();
