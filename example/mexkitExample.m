function r = mexkitExample(varargin)
%MEXKITEXAMPLE  The six modules as one chain on a picture, with a figure.
%   MEXKITEXAMPLE() takes the 240 x 320 synthetic picture (a smooth wave, six
%   bright blobs and fine grain) and the spatial weights of its coarse level
%   from mexkitExampleInputs, runs the chain, prints the figures and draws
%   them in a figure window. The picture is exact, so every host prints the
%   same figures and draws the same figure.
%
%   MEXKITEXAMPLE(INPUTS, RESULTS) reads the picture, the spatial weights
%   and the threshold from the file INPUTS (written by the stand-in host's
%   run of the same example, build-example/example/worked_example in a
%   checkout) and writes every result to the file RESULTS in the same
%   format, so that the two runs can be compared bit for bit. Either may be
%   [] (own inputs; no file).
%
%   MEXKITEXAMPLE(..., 'Figure', WHERE) says where the figure goes: 'show'
%   (the default: a figure window), 'none' (no figure), or a file name
%   ending in .png, drawn in an invisible figure and saved there.
%
%   R = MEXKITEXAMPLE(...) also returns the results (the struct of
%   mexkitExamplePipeline) with the inputs in fields picture, weights and
%   threshold.
%
%   MEXKITEXAMPLE --help prints this text.
%
%   The chain: the picture is reduced four times (pyramidReduce); the five
%   levels, padded into one stack, are packed into one vector (packMapStack);
%   each level's bright local maxima are counted (localMaximaStats); on the
%   coarse level every pair of pixels gets an affinity (pairwiseWeights, mode
%   4), each column is made to sum to one (normalizeColumns), and every pixel
%   spreads its value over its three most affine pixels (spreadAccumulate).
%   The chain itself is mexkitExamplePipeline; in a checkout,
%   example/worked_example_batch runs it over many pictures.
%
%   The figure: the picture and its four reductions with their local maxima
%   at or above the threshold ringed; the coarse level's affinities after
%   normalizeColumns (column j: where pixel j spreads its value); what each
%   coarse pixel received; and the number of maxima per level.
  if nargin >= 1 && ischar(varargin{1}) && any(strcmp(varargin{1}, {'--help', '-h', 'help'}))
    help(mfilename);
    return;
  end
  [inputs, results, where] = parseArguments(varargin);

  if isempty(inputs)
    in = mexkitExampleInputs();
  else
    in = readMatrices(inputs);
  end
  t = in.threshold;
  res = mexkitExamplePipeline(in.picture, in.weights, t);
  levels = res.levels;

  out = [arrayfun(@(k) sprintf('level%d', k), 1:4, 'UniformOutput', false)', levels(2:5)'];
  sizes = cell2mat(cellfun(@size, levels, 'UniformOutput', false)');
  fprintf('pyramidReduce: levels%s\n', sprintf(' %dx%d', sizes'));

  out(end + 1, :) = {'packed', res.packed};
  expected = cell2mat(cellfun(@(l) l(:), levels(:), 'UniformOutput', false));
  verdict = 'NOT';
  if isequal(res.packed, expected)
    verdict = 'exactly';
  end
  fprintf('packMapStack: %d values, %s the levels one after another\n', numel(res.packed), ...
          verdict);

  for k = 1:5
    fprintf('localMaximaStats: level %d: %4d maxima >= %.1f, mean %.6f, sum %.6f\n', k - 1, ...
            res.stats(k, 2), t, res.stats(k, 1), res.stats(k, 3));
  end
  out(end + 1, :) = {'stats', res.stats};

  A = res.transition;
  n = size(A, 1);
  out(end + 1, :) = {'transition', A};
  fprintf(['pairwiseWeights + normalizeColumns: %dx%d affinities, every column sums to 1 ' ...
           'within %.1e\n'], n, n, max(abs(sum(A, 1) - 1)));

  votes = res.votes;
  out(end + 1, :) = {'votes', votes};
  coarse = levels{5};
  [best, top] = max(votes);
  [rb, cb] = ind2sub(size(coarse), top);
  fprintf(['spreadAccumulate: %d shares summed; total %.6f (input total %.6f); most chosen ' ...
           'pixel (%d, %d) received %.4f\n'], 3 * n, sum(votes), sum(coarse(:)), rb - 1, ...
          cb - 1, best);

  if ~isempty(results)
    writeMatrices(results, out);
    fprintf('wrote %s\n', results);
  end
  drawFigure(res, t, where);
  if nargout > 0
    res.picture = in.picture;
    res.weights = in.weights;
    res.threshold = t;
    r = res;
  end
end

function [inputs, results, where] = parseArguments(args)
  inputs = [];
  results = [];
  where = 'show';
  positional = {};
  k = 1;
  while k <= numel(args)
    a = args{k};
    if ischar(a) && strcmpi(a, 'Figure')
      if k == numel(args) || ~ischar(args{k + 1}) || isempty(args{k + 1})
        error('mexkitExample:options', ...
              'the Figure option takes ''show'', ''none'' or a .png file name');
      end
      where = args{k + 1};
      k = k + 2;
    elseif numel(positional) < 2 && (isempty(a) || ischar(a))
      positional{end + 1} = a;
      k = k + 1;
    else
      error('mexkitExample:options', ['expected mexkitExample(INPUTS, RESULTS, ''Figure'', ' ...
            'WHERE) with file names as text; argument %d is not one (see mexkitExample --help)'], k);
    end
  end
  if numel(positional) >= 1
    inputs = positional{1};
  end
  if numel(positional) >= 2
    results = positional{2};
  end
  if ~any(strcmp(where, {'show', 'none'}))
    [~, ~, ext] = fileparts(where);
    if ~strcmpi(ext, '.png')
      error('mexkitExample:options', ['the Figure option takes ''show'', ''none'' or a file ' ...
            'name ending in .png, not ''%s'''], where);
    end
  end
end

function drawFigure(res, t, where)
  if strcmp(where, 'none')
    return;
  end
  toFile = ~strcmp(where, 'show');
  if ~toFile && exist('OCTAVE_VERSION', 'builtin') && ~have_window_system()  % Octave only
    fprintf(['mexkitExample: no display, so no figure window; pass ''Figure'', FILE.png ' ...
             'to save the figure\n']);
    return;
  end
  visible = 'on';
  if toFile
    visible = 'off';
  end
  % Octave without a display draws with gnuplot, and says so at length.
  warnings = warning('off', 'Octave:gnuplot-graphics');
  f = figure('Visible', visible, 'Position', [50 50 1400 640], 'Color', 'w');
  warning(warnings);
  levels = res.levels;
  ringSizes = [2 6 8 10 14];
  lineWidths = [0.5 1.5 1.5 1.5 1.5];
  for k = 1:5
    ax = subplot(2, 4, k);
    L = levels{k};
    imagesc(L, [0 1]);
    colormap(ax, gray(256));
    axis image;
    hold on;
    [rr, cc] = localMaxima(L, t);
    % Open rings wider than a pixel of the coarse levels, so that each
    % maximum stays visible inside its ring; on the fine levels, where the
    % grain makes many maxima, small rings.
    h = plot(cc, rr, 'o', 'MarkerSize', ringSizes(k), 'LineWidth', lineWidths(k), ...
             'Color', [0.95 0.15 0.1]);
    hold off;
    title(sprintf('level %d: %d x %d, %d maxima', k - 1, size(L, 1), size(L, 2), numel(rr)));
    if k == 1 || k == 5
      ylabel('row');
    end
    if k == 5
      legend(h, sprintf('local maximum >= %.1f', t), 'Location', 'southoutside');
    end
    xlabel('column');
    if k == 1 || k == 5
      colorbar;
    end
  end

  A = res.transition;
  ax = subplot(2, 4, 6);
  imagesc(log10(max(A, 1e-6)), [-6 0]);
  colormap(ax, hot(256));
  axis image;
  title('normalizeColumns: affinities, log10');
  xlabel('from coarse pixel j');
  ylabel('to coarse pixel i');
  colorbar;

  coarse = levels{5};
  ax = subplot(2, 4, 7);
  imagesc(reshape(res.votes, size(coarse)));
  colormap(ax, hot(256));
  axis image;
  title('spreadAccumulate: received');
  xlabel('column');
  ylabel('row');
  colorbar;

  subplot(2, 4, 8);
  counts = res.stats(:, 2);
  semilogy(0:4, max(counts, 0.5), 's-', 'LineWidth', 1.5, 'MarkerSize', 8, ...
           'Color', [0.2 0.35 0.7], 'MarkerFaceColor', [0.2 0.35 0.7]);
  for k = 1:5
    text(k - 1 + 0.12, max(counts(k), 0.5) * 2.2, sprintf('%d', counts(k)), ...
         'HorizontalAlignment', 'left');
  end
  xlim([-0.5 4.5]);
  ylim([0.5, 10 ^ ceil(log10(max([counts; 1]) * 3))]);
  set(gca, 'XTick', 0:4);
  grid on;
  title(sprintf('localMaximaStats: maxima >= %.1f', t));
  xlabel('level');
  ylabel('count');

  if toFile
    device = '-dpng';
    if exist('OCTAVE_VERSION', 'builtin') && strcmp(graphics_toolkit(), 'gnuplot')  % Octave only
      device = '-dpngcairo';
    end
    set(f, 'PaperPositionMode', 'auto');
    % PNG through cairo or MATLAB's own renderer needs no Ghostscript;
    % Octave warns of its absence all the same.
    warnings = warning('off', 'print:nogs');
    print(f, where, device);
    warning(warnings);
    close(f);
    fprintf('wrote %s\n', where);
  end
end

function [r, c] = localMaxima(L, t)
  % The interior elements at or above t that are no smaller than their four
  % neighbours: the maxima localMaximaStats counts.
  r = [];
  c = [];
  if size(L, 1) < 3 || size(L, 2) < 3
    return;
  end
  x = L(2:end - 1, 2:end - 1);
  isMax = x >= t & x >= L(1:end - 2, 2:end - 1) & x >= L(3:end, 2:end - 1) & ...
          x >= L(2:end - 1, 1:end - 2) & x >= L(2:end - 1, 3:end);
  [r, c] = find(isMax);
  r = r + 1;
  c = c + 1;
end

function m = readMatrices(path)
  f = fopen(path, 'r', 'ieee-le');
  if f < 0
    error('mexkitExample:noInputs', 'cannot open %s', path);
  end
  m = struct();
  while true
    len = fread(f, 1, 'uint32');
    if isempty(len)
      break;
    end
    name = char(fread(f, len, 'char')');
    dims = fread(f, 2, 'uint64')';
    m.(name) = reshape(fread(f, prod(dims), 'double'), dims);
  end
  fclose(f);
end

function writeMatrices(path, items)
  f = fopen(path, 'w', 'ieee-le');
  if f < 0
    error('mexkitExample:noResults', 'cannot write %s', path);
  end
  for k = 1:size(items, 1)
    name = items{k, 1};
    value = items{k, 2};
    fwrite(f, numel(name), 'uint32');
    fwrite(f, name, 'char');
    fwrite(f, size(value), 'uint64');
    fwrite(f, value, 'double');
  end
  fclose(f);
end

%!test
%! % The counts the figure shows, the same on every host: the picture is exact.
%! evalc ("r = mexkitExample ([], [], 'Figure', 'none');");
%! assert (r.stats(:, 2)', [1694 7 6 6 6]);
%! assert (size (r.transition), [300 300]);
%!error <Figure option takes> mexkitExample ('Figure', 'x.jpg')
