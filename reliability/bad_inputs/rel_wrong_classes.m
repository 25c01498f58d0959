function cases = rel_wrong_classes(module, args, names)
%REL_WRONG_CLASSES  Each argument in turn replaced by the same values in every
%   class, complexity and storage a real, full double array is not; each call
%   must raise module:notRealDouble. names{k} names argument k in the table.
  cases = {};
  kinds = {'single', 'int32', 'uint8', 'logical', 'char', 'cell', 'struct', ...
           'function handle', 'complex', 'sparse'};
  for p = 1:numel(args)
    for k = 1:numel(kinds)
      bad = args;
      bad{p} = convert(args{p}, kinds{k});
      cases{end + 1} = rel_case(sprintf('%s as %s', names{p}, kinds{k}), bad, ...
                                [module ':notRealDouble']);
    end
  end
end

function y = convert(x, kind)
  switch kind
    case 'single'
      y = single(x);
    case 'int32'
      y = int32(x);
    case 'uint8'
      y = uint8(x);
    case 'logical'
      y = (x != 0);
    case 'char'
      y = repmat('a', size(x));
    case 'cell'
      y = num2cell(x);
    case 'struct'
      y = struct('value', x);
    case 'function handle'
      y = @() x;
    case 'complex'
      y = complex(x, ones(size(x)));
    case 'sparse'
      y = sparse(x);
  end
end
